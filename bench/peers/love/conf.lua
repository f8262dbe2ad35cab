-- The LOVE 11 peer of bench/render_bench: only graphics, no audio; the window is made in main.lua.
function love.conf(t)
    t.identity = "veltroma-render-bench"
    t.window = nil
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
