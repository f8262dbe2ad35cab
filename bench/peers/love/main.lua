-- The scenes of bench/render_bench drawn as a LOVE 11 user draws many sprites best: each page an
-- Image, each run of quads one SpriteBatch of the page (a sprite a quad, placed by its own
-- transform and tinted by its own colour), drawn with one call; a clip is a scissor. Every frame a
-- full redraw; a moving frame sets the sprites it changes again.
--
--   love bench/peers/love X Y SCENE...   a window at X, Y; commands on stdin
local scenes, names = {}, {"straight", "turned", "drag"}
local images = {}

local function loadImage(path)
    if images[path] then return images[path] end
    local f = assert(io.open(path, "rb"))
    local data = f:read("*a")
    f:close()
    local img = love.graphics.newImage(love.filesystem.newFileData(data, path))
    img:setFilter("linear", "linear")
    images[path] = img
    return img
end

local function readScene(path)
    local s = {pages = {}, runs = {}, quads = {}, frames = {}}
    for line in io.lines(path) do
        local kind = line:match("^(%S+)")
        if kind == "size" then
            local w, h = line:match("^size (%d+) (%d+)")
            s.w, s.h = tonumber(w), tonumber(h)
        elseif kind == "page" then
            local i, p, w, h = line:match("^page (%d+) (%S+) (%d+) (%d+)")
            s.pages[tonumber(i)] = {image = loadImage(p), w = tonumber(w), h = tonumber(h)}
        elseif kind == "run" then
            local n = {}
            for v in line:gmatch("%-?%d+") do n[#n + 1] = tonumber(v) end
            s.runs[#s.runs + 1] = {page = n[1], additive = n[2] == 1, clipped = n[3] == 1,
                                   cx = n[4], cy = n[5], cw = n[6], ch = n[7], count = n[8], first = #s.quads + 1}
        elseif kind == "q" or kind == "c" then
            local n = {}   -- the numbers after the kind: for "c", the quad's index first
            for v in line:gmatch("%S+") do
                if tonumber(v) then n[#n + 1] = tonumber(v) end
            end
            local o = kind == "c" and 2 or 1
            local q = {}
            for k = 0, 3 do q[k] = {n[o + k * 4], n[o + k * 4 + 1], n[o + k * 4 + 2], n[o + k * 4 + 3]} end
            q.color = {n[o + 16] / 255, n[o + 17] / 255, n[o + 18] / 255, n[o + 19] / 255}
            if kind == "q" then
                s.quads[#s.quads + 1] = q
            else
                local changes = s.frames[#s.frames]
                changes[#changes + 1] = {index = n[1] + 1, quad = q}
            end
        elseif kind == "frame" then
            s.frames[#s.frames + 1] = {}
        end
    end
    return s
end

-- A sprite for a quad: LOVE's quad counts from the top left of its part of the page; the corners
-- 3 (own top left), 2 and 0 give where it goes.
local function sprite(page, q)
    local u0, u1 = math.min(q[0][3], q[1][3]), math.max(q[0][3], q[1][3])
    local v0, v1 = math.min(q[3][4], q[0][4]), math.max(q[3][4], q[0][4])
    local qw, qh = (u1 - u0) * page.w, (v1 - v0) * page.h
    local quad = love.graphics.newQuad(u0 * page.w, v0 * page.h, math.max(qw, 1e-3), math.max(qh, 1e-3), page.w, page.h)
    local tl, tr, bl = q[3], q[2], q[0]
    local t = love.math.newTransform()
    t:setMatrix((tr[1] - tl[1]) / math.max(qw, 1e-3), (bl[1] - tl[1]) / math.max(qh, 1e-3), 0, tl[1],
                (tr[2] - tl[2]) / math.max(qw, 1e-3), (bl[2] - tl[2]) / math.max(qh, 1e-3), 0, tl[2],
                0, 0, 1, 0,
                0, 0, 0, 1)
    return quad, t
end

local white

local function prepare(s)
    s.batches, s.where = {}, {}
    for r, run in ipairs(s.runs) do
        local page = s.pages[run.page] or {image = white, w = 1, h = 1}
        local batch = love.graphics.newSpriteBatch(page.image, run.count, #s.frames > 0 and "dynamic" or "static")
        for i = 0, run.count - 1 do
            local q = s.quads[run.first + i]
            local quad, t = sprite(page, q)
            batch:setColor(q.color)
            local id = batch:add(quad, t)
            s.where[run.first + i] = {batch = batch, id = id, page = page}
        end
        s.batches[r] = batch
    end
end

local function set(s, index, q)
    local w = s.where[index]
    local quad, t = sprite(w.page, q)
    w.batch:setColor(q.color)
    w.batch:set(w.id, quad, t)
end

function love.run()
    local args = arg
    local x, y = tonumber(args[2]) or 0, tonumber(args[3]) or 0
    love.window.setMode(768, 1024, {vsync = 0, borderless = true, x = x, y = y, resizable = false})
    local data = love.image.newImageData(1, 1)
    data:setPixel(0, 0, 1, 1, 1, 1)
    white = love.graphics.newImage(data)
    for i = 4, #args do
        local s = readScene(args[i])
        prepare(s)
        scenes[names[i - 3]] = s
    end
    io.write("ready\n")
    io.flush()
    local frameOf, last = 0, {}
    return function()
        local line = io.read("*l")
        if not line or line == "quit" then return 0 end
        local k, what = line:match("^frames (%d+) (%S+)")
        k = tonumber(k)
        local s = scenes[what]
        if not s then return 1 end
        local times, stats = {}, nil
        local before = love.timer.getTime()
        for f = 1, k do
            love.event.pump()
            for _ in love.event.poll() do end
            if #s.frames > 0 then
                for _, index in ipairs(last) do set(s, index, s.quads[index]) end
                last = {}
                for _, c in ipairs(s.frames[frameOf % #s.frames + 1]) do
                    set(s, c.index, c.quad)
                    last[#last + 1] = c.index
                end
                frameOf = frameOf + 1
            end
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            for r, run in ipairs(s.runs) do
                if run.clipped then love.graphics.setScissor(run.cx, run.cy, run.cw, run.ch) else love.graphics.setScissor() end
                love.graphics.setBlendMode(run.additive and "add" or "alpha")
                love.graphics.draw(s.batches[r])
            end
            love.graphics.setScissor()
            stats = love.graphics.getStats()
            love.graphics.present()
            local now = love.timer.getTime()
            times[#times + 1] = string.format("%.3f", (now - before) * 1000)
            before = now
        end
        io.write("ms " .. table.concat(times, " ") .. "\n")
        -- LOVE counts draw calls, not texture changes: those are the runs whose page differs.
        local switches, page = 0, nil
        for r, run in ipairs(s.runs) do
            if r > 1 and run.page ~= page then switches = switches + 1 end
            page = run.page
        end
        io.write(string.format("stats %d %d %d\n", stats.drawcalls, switches, #s.quads))
        io.flush()
    end
end
