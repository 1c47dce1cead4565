"""The README's first script is examples/first_call.lua, which the tests run.

usage: check_readme_example.py README EXAMPLE
"""
import sys

readme, example = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
marker = "**A first script**"
start = readme.find("```lua\n", readme.find(marker))
end = readme.find("```\n", start + 1)
if readme.find(marker) < 0 or start < 0 or end < 0:
    sys.exit("no Lua block after %s in the README" % marker)
if readme[start + len("```lua\n"):end] != example:
    sys.exit("the README's first script differs from %s" % sys.argv[2])
print("README example matches")
