-- boss2ex: the attack programme of the extra stage 02 boss (Lua).
--
-- The boss runs this script one step a frame: every step ends with
-- suspend(). Natives that check their arguments take floats written with a
-- point (1.0, not 1) and integers without one; a wrong argument ends the
-- script. Random numbers come from frand() and irand(n) only, so that replays
-- repeat. The boss reads Config after the first two steps; its parts do not
-- exist before then, so those steps call no natives.

Config = {
  auto_destroy_time = 150,                      -- seconds before the escape
  max_life = { 1800, 1900, 2000, 2100, 2200 },  -- the core's life, by level 0-4
}

suspend()
suspend()

-- ---- timing

-- The fight is over once the boss escapes or its core is gone.
local function over()
  return Escaping() or GetCoreLife() <= 0.0
end

-- Stops every attack and sleeps for the rest of the boss's life.
local function rest()
  GenEndShoot()
  ResumeEscapeCounter()
  while true do suspend() end
end

-- n frames; the script rests when the fight is over.
local function wait(n)
  for i = 1, n do
    suspend()
    if over() then rest() end
  end
end

-- ---- spawns

local function blocks(n, large)
  for i = 1, n do
    local y = frand() * 500.0 - 250.0
    if large and i % 3 == 0 then LargeBlock(-450.0, y) else MediumBlock(-450.0, y) end
    wait(25)
  end
end

local function fighterWave(mirrorX, mirrorY)
  local x = mirrorX and -450.0 or 450.0
  local y = mirrorY and -120.0 or 120.0
  for i = 1, 4 do
    Fighter(x, y, mirrorX, mirrorY)
    wait(12)
  end
end

local function turningWave(path)
  local mirrorY = irand(2) == 1
  for i = 1, 4 do
    Type04(2, 450.0, mirrorY and -80.0 or 80.0, false, mirrorY, path)
    wait(10)
  end
end

local function straightWave()
  for i = 1, 5 do
    local y = frand() * 360.0 - 180.0
    Type04(1, 480.0, y, -1.0, 0.0, 0)
    wait(8)
  end
end

local function shells()
  Type05(520.0, 200.0, -1.0, 0.0)
  Type05(520.0, -200.0, -1.0, 0.0)
  wait(60)
end

local function eggs()
  Type09a(520.0, 150.0, -1.0, 0.0)
  wait(30)
  Type09a(520.0, -150.0, -1.0, 0.0)
  wait(30)
end

local function crossingBlocks()
  for i = 1, 6 do
    local y = frand() * 400.0 - 200.0
    if i % 2 == 0 then Type02(-480.0, y, 1.2, 0.0) else Type01(-480.0, y, 1.6, 0.0) end
    wait(15)
  end
end

-- ---- the bits

local function bitCycle(shots)
  BitOpen()
  wait(20)
  for i = 1, shots do
    BitSearch()
    wait(10)
    BitShootLaser()
    wait(70)
  end
  BitClose()
  wait(15)
  BitFlash()
  wait(25)
end

-- The shafts out with the bits on them: the core shuts while they fire and
-- the escape timer waits; shooting the jet engines ends the window early.
local function shaftCycle(volleys)
  SetInvincible(true)
  PauseEscapeCounter()
  BitOpenWithShaft()
  wait(30)
  for i = 1, volleys do
    ShaftFire()
    for f = 1, 110 do
      wait(1)
      if NumAliveEngine() == 0 then break end
    end
    if NumAliveEngine() == 0 then break end
  end
  BitCloseWithShaft()
  wait(20)
  SetInvincible(false)
  ResumeEscapeCounter()
  BitFlash()
  wait(30)
end

-- ---- phases

local function phase1()
  local round = 0
  while SyncPhase1() do
    round = round + 1
    RotateSpeed(6.0)
    GenBeginShoot(60)
    bitCycle(1)
    if not SyncPhase1() then break end
    fighterWave(false, round % 2 == 0)
    blocks(4, false)
    GenEndShoot()
    RotateSpeed(3.0)
    if not SyncPhase1() then break end
    bitCycle(2)
    shells()
    turningWave(round % 2)
    RotateSpeed(8.0)
    GenBeginShoot(45)
    blocks(3, true)
    GenEndShoot()
    wait(30)
  end
end

local function phase2()
  local round = 0
  ShowShaft()
  while SyncPhase2() do
    round = round + 1
    RotateSpeed(4.0)
    GenBeginShoot(40)
    shaftCycle(2)
    straightWave()
    crossingBlocks()
    GenEndShoot()
    RotateSpeed(2.0)
    bitCycle(2)
    eggs()
    fighterWave(round % 2 == 1, true)
    GenBeginShoot(30)
    blocks(4, true)
    GenEndShoot()
    RotateSpeed(0.0)
    wait(40)
  end
end

-- ---- the fight

while SyncAppear() do suspend() end
while true do
  if over() then rest() end
  if SyncPhase1() then phase1()
  elseif SyncPhase2() then phase2()
  else wait(1) end
end
