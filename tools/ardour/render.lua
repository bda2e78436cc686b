-- Renders through a track of an ardour-lua session, loaded with dofile by
-- checks.lua for both session checks: a test signal that Ardour
-- makes itself, and bounces of a track with processing, which the shell
-- scripts compare sample for sample (checks.sh).
local M = {}

M.length = 72000 -- 1.5 s at 48 kHz: the test signal, then 0.5 s of release

-- The test signal: one second of white noise at -12 dBFS, bounced from
-- Ardour's ACE Noise generator on a track of its own, which is then made
-- inactive. The region is a file of the session from then on, the same for
-- every render; its fades are off, so a track plays the file's samples as
-- they are. Returns the region, or nil and what went wrong.
function M.test_region(session)
  local source = session:new_audio_track(1, 1, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true):front()
  if not source then return nil, "no track for the test signal" end
  local noise = ARDOUR.LuaAPI.new_luaproc(session, "ACE Noise")
  if noise:isnil() then return nil, "no ACE Noise generator" end
  if source:add_processor_by_index(noise, 0, nil, true) ~= 0 then return nil, "ACE Noise does not go on a track" end
  ARDOUR.LuaAPI.set_processor_param(noise, 0, -12)
  source:input():disconnect_all(nil)
  local region = source:bounce_range(0, 48000, ARDOUR.InterThreadInfo(), source:main_outs(), false, "noise-in")
  source:set_active(false, nil)
  if region:isnil() then return nil, "Ardour did not bounce the noise" end
  local audio = region:to_audioregion()
  audio:set_fade_in_active(false)
  audio:set_fade_out_active(false)
  return region
end

-- The path of the file a region plays.
function M.path(region) return region:source(0):to_filesource():path() end

-- The stereo test signal: a second of two channels of noise, each channel louder in turn
-- (stereo-signal.lua beside this file, which checks.sh puts among the scripts Ardour finds),
-- bounced on a stereo track of its own, which is then made inactive; fades off, as above.
-- Returns the region, or nil and what went wrong.
function M.stereo_test_region(session)
  local source = session:new_audio_track(2, 2, nil, 1, "Stereo Noise", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true):front()
  if not source then return nil, "no stereo track for the stereo test signal" end
  local signal = ARDOUR.LuaAPI.new_luaproc(session, "Orvo Stereo Test Signal")
  if signal:isnil() then return nil, "no Orvo Stereo Test Signal script among Ardour's" end
  if source:add_processor_by_index(signal, 0, nil, true) ~= 0 then
    return nil, "the stereo test signal does not go on a stereo track"
  end
  source:input():disconnect_all(nil)
  local region = source:bounce_range(0, 48000, ARDOUR.InterThreadInfo(), source:main_outs(), false,
                                     "stereo-in")
  source:set_active(false, nil)
  if region:isnil() then return nil, "Ardour did not bounce the stereo test signal" end
  local audio = region:to_audioregion()
  audio:set_fade_in_active(false)
  audio:set_fade_out_active(false)
  return region
end

-- The files of every channel a region plays, in channel order, separated by spaces.
function M.paths(region)
  local paths = {}
  for c = 0, region:to_audioregion():n_channels() - 1 do paths[#paths + 1] = region:source(c):to_filesource():path() end
  return table.concat(paths, " ")
end

-- Renders M.length samples of the track from the session's start through
-- its processors, the plug-in among them, into a new file of the session,
-- the way Ardour bounces with processing. Returns the region, or nil and
-- what went wrong.
-- A bounce runs the plug-in on from wherever the live signal left it, so
-- the track's input is cut first and the plug-in deactivated and activated
-- again, which resets it; the engine then feeds it silence. What it renders
-- next is the same from one activation to the next only once it has had
-- some silence after the activation: 8 engine cycles of 1024 samples were
-- enough here, 2 and 4 were not, on idle and on busy cores alike. The
-- bounce waits for 48 cycles, a second at 48 kHz.
M.settle_cycles = 48
function M.render(track, processor, name)
  track:input():disconnect_all(nil)
  processor:deactivate()
  processor:activate()
  if not ARDOUR.LuaAPI.wait_for_process_callback(M.settle_cycles, 20000) then
    return nil, string.format("the engine ran fewer than %d cycles in 20 s before the render %s",
                              M.settle_cycles, name)
  end
  local region = track:bounce_range(0, M.length, ARDOUR.InterThreadInfo(), track:main_outs(), false, name)
  if region:isnil() then return nil, "Ardour did not render " .. name end
  return region
end

return M
