-- Renders through a track of an ardour-lua session, loaded with dofile by
-- lv2-session-check.lua and session-check.lua: a test signal that Ardour
-- makes itself, and bounces of a track with processing, which the shell
-- scripts compare sample for sample (compare-renders.sh).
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

-- Renders M.length samples of the track from the session's start through
-- its processors, the plug-in among them, into a new file of the session,
-- the way Ardour bounces with processing. Returns the region, or nil.
-- A bounce runs the plug-in on from wherever the live signal left it, so
-- the track's input is cut first and the plug-in deactivated and activated
-- again, which resets it; the engine then feeds it silence. Its output
-- takes a moment after the activation to become the same from one
-- activation to the next (50 ms was not always enough here, 100 ms was, on
-- two busy cores too): the bounce waits a second.
function M.render(track, processor, name)
  track:input():disconnect_all(nil)
  processor:deactivate()
  processor:activate()
  ARDOUR.LuaAPI.wait_for_process_callback(4, 2000)
  sleep(1)
  local region = track:bounce_range(0, M.length, ARDOUR.InterThreadInfo(), track:main_outs(), false, name)
  if region:isnil() then return nil end
  return region
end

return M
