Config = { auto_destroy_time = 2.5, max_life = {1.0, 2.0, 3.0} }
suspend()
local function wait(n) for i = 1, n do suspend() end end
while true do
  MediumBlock(frand() * 100.0, 50.0)
  Type04(2, 1.0, 2.0, true, false, 1)
  SetInvincible(true)
  BitOpen(1, 2, 3)
  native_func("x", 3)
  wait(3)
end
