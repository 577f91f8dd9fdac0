print(string.rep("x", 5000))
warn("@on") warn("loud")
local co = coroutine.wrap(function() while true do coroutine.yield(1) end end)
for i = 1, 10 do co() suspend() end
load(string.dump(print))
table.sort({3, 2, 1}, function(a, b) suspend() return a < b end)
