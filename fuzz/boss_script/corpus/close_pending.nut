local u = setmetatable({}, { __close = function() while true do end end })
local v <close> = u
while true do suspend() end
