-- What session-check.lua and lv2-session-check.lua share, loaded with dofile:
-- the report ("ok: ..." per fact found, "FAIL: ..." per fact not found, and
-- "session check done, N failure(s)" at the end), a new session on the Dummy
-- engine, the controls of an insert, the settled level of a track and the
-- renders of render.lua.
local M = {}

local failures = 0
function M.fail(text) print("FAIL: " .. text); failures = failures + 1 end
function M.check(condition, text) if condition then print("ok: " .. text) else M.fail(text) end end
function M.near(a, b, tolerance) return a ~= nil and math.abs(a - b) <= tolerance end
function M.finish()
  if Session then close_session() end
  print(string.format("session check done, %d failure(s)", failures))
end

-- A new session in folder on the Dummy engine, whose capture ports carry a
-- -18 dBFS sine; nil (and a failure reported) when there is none.
function M.new_session(folder, name)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  if not backend or backend:isnil() then M.fail("no Dummy audio backend") return nil end
  backend:set_device_name("Sine Wave")
  local session = create_session(folder, name, 48000)
  if not session then M.fail("no session created in " .. folder) return nil end
  return session
end

-- The controls of a plug-in insert in the order Ardour shows them.
function M.control_names(plugin)
  local names = {}
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      names[#names + 1] = plugin:parameter_label(i)
    end
  end
  return names
end

-- The peak the track's meter holds once the level has had time to settle (the
-- meter falls back slowly when the level drops). With reset_after_onset the
-- meter is reset after a second, so that only the steady level counts.
function M.settled_peak(track, reset_after_onset)
  ARDOUR.LuaAPI.wait_for_process_callback(4, 2000)
  sleep(1)
  if reset_after_onset then
    track:peak_meter():reset_max()
    sleep(1)
  end
  return track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
end

-- Ardour's render of the test signal through the track (render.lua beside
-- this file), printed as "render NAME: PATH" for the shell script to compare.
local here = debug.getinfo(1, "S").source:sub(2):match("^(.*/)") or "./"
local renders = dofile(here .. "render.lua")
M.renders = renders
function M.render(track, processor, name)
  local region, why = renders.render(track, processor, name)
  if not region then M.fail(why) return end
  M.check(region:length():samples() == renders.length, string.format("Ardour rendered %s, %d samples", name, renders.length))
  print(string.format("render %s: %s", name, renders.path(region)))
end

return M
