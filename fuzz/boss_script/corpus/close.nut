local u = setmetatable({}, { __index = function(t, k) return BitOpen() end, __close = function() while true do end end })
local v <close> = u
suspend()
suspend()
error(u)
