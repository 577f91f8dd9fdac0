-- boss4ex: the attack programme of the extra stage 04 boss (Lua).
--
-- The boss runs this script one step a frame: every step ends with
-- suspend(). Natives that check their arguments take floats written with a
-- point (1.0, not 1) and integers without one; a wrong argument ends the
-- script. Random numbers come from rand() only, so that replays repeat.
-- The boss reads Config after the first step; its drum does not exist
-- before then, so the first two steps (the second is the checker's too)
-- call no natives.
--
-- Nothing but the sub-cores hurts the drum: the script keeps some on the
-- field, and in the second phase, which shuts the drum's collision, it
-- opens the drum again with SetInvincible(false).

Config = {
  auto_destroy_time = 210,                      -- seconds before the escape
  max_life = { 4200, 4400, 5000, 5200, 5400 },  -- the core's life, by level 0-4
}

suspend()
suspend()

-- ---- timing

local subCores = 2       -- how many sub-cores the field keeps
local subCoreWait = 0    -- frames until the next one may come

-- A number 0 <= n < 1.
local function frand()
  return rand() / 32767.0
end

-- A new sub-core above or below the drum when too few are left.
local function keepSubCores()
  if subCoreWait > 0 then
    subCoreWait = subCoreWait - 1
    return
  end
  if NumSubCore() < subCores then
    local y = frand() < 0.5 and -260.0 or 260.0
    CreateSubCore(-100.0 + frand() * 200.0, y)
    subCoreWait = 60
  end
end

-- The fight is over once the boss escapes or its core is gone.
local function over()
  return Escaping() or GetCoreLife() <= 0.0
end

-- Sleeps for the rest of the boss's life.
local function rest()
  MoveRotate()
  while true do suspend() end
end

-- n frames, keeping the sub-cores; the script rests when the fight is over.
local function wait(n)
  for i = 1, n do
    suspend()
    if over() then rest() end
    keepSubCores()
  end
end

-- ---- spawns

local function blocks(n)
  for i = 1, n do
    local y = frand() * 500.0 - 250.0
    if i % 3 == 0 then Type02(-480.0, y, 1.2, 0.0)
    elseif i % 3 == 1 then Type01(-480.0, y, 1.6, 0.0)
    else Type03(-480.0, y, 1.0, 0.0) end
    wait(20)
  end
end

local function turningFighters(mirrorY)
  for i = 1, 4 do
    Type04(0, 450.0, mirrorY and -120.0 or 120.0, false, mirrorY)
    wait(12)
  end
end

local function bendingFighters()
  for i = 1, 3 do
    Type04(2, 480.0, 200.0, -2.0, 0.5)
    Type04(2, 480.0, -200.0, -2.0, -0.5)
    wait(20)
  end
end

local function divingFighters()
  for i = 1, 3 do
    Type04(3, 480.0, frand() * 300.0 - 150.0, -2.5, 0.0)
    wait(25)
  end
end

local function shells()
  Type05(520.0, 200.0, -1.0, 0.0)
  Type05(520.0, -200.0, -1.0, 0.0)
  wait(40)
end

local function heavy()
  Type08(560.0, 0.0, -1.0, 0.0)
  wait(30)
end

local function eggs()
  Type09a(520.0, 150.0, -1.0, 0.0)
  wait(30)
  Type09b(520.0, -150.0, -1.0, 0.0)
  wait(30)
end

-- ---- the drum

-- One launcher turned to the player, its barrel up, its attack, back down.
local function launcherAttack(i, seconds)
  BodyUp(i, 0.0)
  wait(60)
  LauncherUp(i, 0.5)
  wait(30)
  LauncherShoot(i, seconds)
  wait(math.floor(seconds * 60.0) + 10)
  LauncherDown(i, 0.5)
  wait(30)
end

local function coreVolley(kind)
  MoveStop()
  if kind == 0 then CoreShootX()
  elseif kind == 1 then CoreShootY()
  else CoreShootRadiant() end
  wait(50)
end

local function lockRing(n)
  LockPlayer(n)
  wait(90)
end

-- ---- phases

local function phase1()
  local round = 0
  MoveTracing()
  SetRotateSpeed(2.0)
  while SyncPhase1() do
    round = round + 1
    launcherAttack(0, 2.0)
    if not SyncPhase1() then break end
    blocks(3)
    launcherAttack(2, 2.0)
    if not SyncPhase1() then break end
    turningFighters(round % 2 == 0)
    coreVolley(round % 3)
    MoveTracing()
    launcherAttack(3, 2.0)
    if not SyncPhase1() then break end
    shells()
    lockRing(6)
    launcherAttack(1, 1.0)
    MoveRotate()
    SetRotateSpeed(4.0)
    bendingFighters()
    SetRotateSpeed(2.0)
    MoveTracing()
    wait(30)
  end
end

local function phase2()
  local round = 0
  -- the second phase shuts the drum: open it again
  SetInvincible(false)
  subCores = 3
  LauncherExpload(1)
  MoveUpdown()
  SetRotateSpeed(3.0)
  while SyncPhase2() do
    round = round + 1
    launcherAttack(0, 2.0)
    MoveUpdown()
    divingFighters()
    launcherAttack(3, 2.0)
    MoveUpdown()
    coreVolley(2)
    MoveUpdown()
    eggs()
    lockRing(8)
    launcherAttack(2, 2.0)
    MoveTracing()
    heavy()
    blocks(3)
    if round % 2 == 0 then
      LauncherRepaire(1)
      launcherAttack(1, 1.0)
      LauncherExpload(1)
    end
    MoveUpdown()
    wait(30)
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
