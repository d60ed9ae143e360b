-- The peer workloads for LOVE 11: sprites, startup and physics, chosen by ANCHOR_WORKLOAD. Each
-- prints one "ANCHOR key=value ..." line on standard output and quits.
local ffi = require("ffi")
ffi.cdef [[
  struct peer_timespec { long tv_sec; long tv_nsec; };
  int clock_gettime(int clock, struct peer_timespec* now);
]]

local workload = os.getenv("ANCHOR_WORKLOAD") or "sprites"
io.stdout:setvbuf("no")

local function number_setting(name, fallback)
  local value = tonumber(os.getenv(name) or "")
  if value == nil then return fallback end
  return value
end

-- CLOCK_REALTIME (0) in microseconds.
local function epoch_microseconds()
  local now = ffi.new("struct peer_timespec")
  ffi.C.clock_gettime(0, now)
  return tonumber(now.tv_sec) * 1000000 + math.floor(tonumber(now.tv_nsec) / 1000)
end

local function median(values)
  local sorted = {}
  for i, v in ipairs(values) do sorted[i] = v end
  table.sort(sorted)
  local n = #sorted
  if n % 2 == 1 then return sorted[(n + 1) / 2] end
  return (sorted[n / 2] + sorted[n / 2 + 1]) / 2
end

local function run_physics()
  local count = number_setting("ANCHOR_N", 500)
  local steps = number_setting("ANCHOR_STEPS", 300)
  love.physics.setMeter(30)
  local world = love.physics.newWorld(0, 980, true)
  local function wall(x0, y0, x1, y1)
    local body = love.physics.newBody(world, (x0 + x1) / 2, (y0 + y1) / 2, "static")
    local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(x1 - x0, y1 - y0))
    fixture:setFriction(0.5)
  end
  wall(0, 940, 640, 960)
  wall(0, 0, 20, 960)
  wall(620, 0, 640, 960)
  local bodies = {}
  for i = 0, count - 1 do
    local row = math.floor(i / 25)
    local x = 80 + 20 * (i % 25) + ((row % 2 == 1) and 10 or 0)
    local y = 40 + 20 * row
    local body = love.physics.newBody(world, x, y, "dynamic")
    local fixture = love.physics.newFixture(body, love.physics.newCircleShape(8), 1)
    fixture:setFriction(0.5)
    fixture:setRestitution(0)
    bodies[#bodies + 1] = body
  end
  local step_ms, frame_ms = {}, {}
  local sum_x, sum_y = 0, 0
  for _ = 1, steps do
    local frame_start = love.timer.getTime()
    world:update(1 / 60, 8, 3)
    local step_end = love.timer.getTime()
    for _, body in ipairs(bodies) do
      local x, y = body:getPosition()
      sum_x, sum_y = sum_x + x, sum_y + y
    end
    local frame_end = love.timer.getTime()
    step_ms[#step_ms + 1] = (step_end - frame_start) * 1000
    frame_ms[#frame_ms + 1] = (frame_end - frame_start) * 1000
  end
  local inside, sleeping = 0, 0
  for _, body in ipairs(bodies) do
    local x, y = body:getPosition()
    if x > 20 and x < 620 and y > -200 and y < 940 then inside = inside + 1 end
    if not body:isAwake() then sleeping = sleeping + 1 end
  end
  local step_sum, frame_sum = 0, 0
  for i = 1, steps do
    step_sum = step_sum + step_ms[i]
    frame_sum = frame_sum + frame_ms[i]
  end
  local step_mean, frame_mean = step_sum / steps, frame_sum / steps
  print(string.format("ANCHOR workload=physics engine=love bodies=%d steps=%d step_ms_mean=%.4f "
    .. "step_ms_median=%.4f steps_per_s=%.1f frame_ms_mean=%.4f frames_per_s=%.1f inside=%d sleeping=%d",
    count, steps, step_mean, median(step_ms), 1000 / step_mean, frame_mean, 1000 / frame_mean, inside, sleeping))
end

-- The bunnies: positions and velocities in pixels, frame-based so every frame does the same work.
local bunnies = {}
local texture, batch
local variant = os.getenv("ANCHOR_VARIANT") or "draw"
local scale = number_setting("ANCHOR_SCALE", 1)

local function make_bunnies()
  local count = number_setting("ANCHOR_N", 1000)
  -- The harness names the sprite by its path on disk, outside the game's own folder.
  local file = assert(io.open(assert(os.getenv("PEER_BUNNY"), "PEER_BUNNY is not set"), "rb"))
  local bytes = file:read("*a")
  file:close()
  texture = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "bunny.png")))
  texture:setFilter("nearest", "nearest")
  if variant == "batch" then
    batch = love.graphics.newSpriteBatch(texture, count, "stream")
  end
  love.math.setRandomSeed(12345)
  for i = 1, count do
    bunnies[i] = {
      x = love.math.random() * 608, y = love.math.random() * 928,
      vx = love.math.random() * 10 - 5, vy = love.math.random() * 10 - 5,
    }
  end
end

local function move_bunnies()
  for i = 1, #bunnies do
    local b = bunnies[i]
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + 0.5
    if b.x > 608 then
      b.x = 608; b.vx = -b.vx
    elseif b.x < 0 then
      b.x = 0; b.vx = -b.vx
    end
    if b.y > 928 then
      b.y = 928; b.vy = b.vy * -0.85
      if love.math.random() < 0.5 then b.vy = b.vy - love.math.random() * 6 end
    elseif b.y < 0 then
      b.y = 0; b.vy = 0
    end
  end
end

local function draw_bunnies()
  if batch then
    batch:clear()
    for i = 1, #bunnies do
      batch:add(bunnies[i].x, bunnies[i].y, 0, scale, scale)
    end
    love.graphics.draw(batch)
  else
    for i = 1, #bunnies do
      love.graphics.draw(texture, bunnies[i].x, bunnies[i].y, 0, scale, scale)
    end
  end
end

-- A frame loop with no sleep and no cap: events, update, clear, draw, present.
local function frame_loop(on_presented)
  return function()
    while true do
      love.event.pump()
      for name in love.event.poll() do
        if name == "quit" then return 0 end
      end
      move_bunnies()
      love.graphics.origin()
      love.graphics.clear(0.1, 0.1, 0.12)
      draw_bunnies()
      love.graphics.present()
      local status = on_presented()
      if status ~= nil then return status end
    end
  end
end

function love.run()
  if workload == "physics" then
    run_physics()
    return function() return 0 end
  end
  if workload == "startup" then
    return frame_loop(function()
      print(string.format("ANCHOR workload=startup engine=love first_frame_epoch_us=%d", epoch_microseconds()))
      return 0
    end)
  end
  make_bunnies()
  local warmup = number_setting("ANCHOR_WARMUP", 1)
  local seconds = number_setting("ANCHOR_SECONDS", 5)
  local start = love.timer.getTime()
  local counting_since, frames = nil, 0
  return frame_loop(function()
    local now = love.timer.getTime()
    if counting_since == nil then
      if now - start >= warmup then counting_since = now end
      return nil
    end
    frames = frames + 1
    if now - counting_since >= seconds then
      local elapsed = now - counting_since
      print(string.format("ANCHOR workload=sprites engine=love variant=%s n=%d frames=%d seconds=%.3f fps=%.2f",
        variant, #bunnies, frames, elapsed, frames / elapsed))
      return 0
    end
    return nil
  end)
end
