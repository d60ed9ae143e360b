-- The physics workload runs without a window or graphics; the others open the protocol's
-- 640x960 window with vsync off. Sound is left out: the machines measured have no audio device.
function love.conf(t)
  local workload = os.getenv("ANCHOR_WORKLOAD") or "sprites"
  t.identity = "zolva-peer-love"
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  if workload == "physics" then
    t.window = nil
    t.modules.window = false
    t.modules.graphics = false
  else
    t.window.title = "peer"
    t.window.width = 640
    t.window.height = 960
    t.window.vsync = 0
  end
end
