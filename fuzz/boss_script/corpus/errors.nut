Config = setmetatable({}, { __index = function(t, k) while true do end end })
suspend()
MediumBlock(1, 2)
