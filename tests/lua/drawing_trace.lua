-- The trace line of every expanded escape reaches the standard output, in
-- order, before the script's own output that follows the call.
-- usage: drawing_trace.lua <module search pattern> <probe search pattern>
package.path = (arg[0]:match("^(.*)[/\\]") or ".") .. "/?.lua;" .. package.path
local support = require "drawing_support"

io.stdout:flush()
local r = support.plain("x{41}y{1F600}{0}z")
support.check_success(r, "escapes")
local none = support.plain("no escapes {}")
support.check_success(none, "no escapes")
print("drawing_trace: ok")
