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

-- The number of a control among the plug-in's input controls, from 0: what the LuaAPI's
-- parameter calls take (an LV2 port index counts the audio ports too).
function M.control_index(plugin, label)
  local n = 0
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      if plugin:parameter_label(i) == label then return n end
      n = n + 1
    end
  end
  return nil
end

-- The stereo plug-in (by name or URI, of the plug-in type given) on a stereo track of the
-- session, fed with the stereo test signal: Ardour must run it as one instance with two
-- inputs and two outputs. With Threshold at -30 dB the track is rendered (render.lua) for the
-- shell script to compare with orvo-render's render of the same signal; it prints
-- "stereo test signal: LEFT RIGHT" and "stereo render: LEFT RIGHT".
function M.stereo_render(session, plugin_id, plugin_type, label)
  local region, why = renders.stereo_test_region(session)
  if not region then M.fail(why) return end
  print("stereo test signal: " .. renders.paths(region))
  local track = session:new_audio_track(2, 2, nil, 1, "Stereo", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  if not track then M.fail("no stereo audio track") return end
  track:input():disconnect_all(nil)
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  local processor = ARDOUR.LuaAPI.new_plugin(session, plugin_id, plugin_type, "")
  if processor:isnil() then M.fail("new_plugin could not instantiate " .. plugin_id) return end
  M.check(track:add_processor_by_index(processor, 0, nil, true) == 0, "the " .. label .. " is on the stereo track")
  local insert = processor:to_insert()
  print(string.format("stereo insert: %d instance(s), %d in, %d out, the plug-in's own %d in, %d out",
                      insert:get_count(), insert:input_streams():n_audio(), insert:output_streams():n_audio(),
                      insert:natural_input_streams():n_audio(), insert:natural_output_streams():n_audio()))
  M.check(insert:get_count() == 1 and insert:natural_input_streams():n_audio() == 2 and
          insert:natural_output_streams():n_audio() == 2 and insert:input_streams():n_audio() == 2 and
          insert:output_streams():n_audio() == 2,
          "the " .. label .. " runs as one instance with two inputs and two outputs")
  local threshold = M.control_index(insert:plugin(0), "Threshold")
  if not threshold then M.fail("the " .. label .. " has no Threshold") return end
  M.check(ARDOUR.LuaAPI.set_processor_param(processor, threshold, -30), "the stereo Threshold set to -30 dB")
  local rendered, why2 = renders.render(track, processor, "stereo")
  if not rendered then M.fail(why2) return end
  M.check(rendered:to_audioregion():n_channels() == 2 and rendered:length():samples() == renders.length,
          string.format("Ardour rendered the stereo track, 2 channels of %d samples", renders.length))
  print("stereo render: " .. renders.paths(rendered))
end

return M
