-- Run by check-ardour-lv2.sh in ardour-lua (Ardour's headless session tool):
-- the LV2 plug-in on a mono track of a new session on the Dummy engine, fed
-- with the engine's -18 dBFS sine. Checks that Ardour lists it, shows factory
-- preset 0's values, lists both presets and applies one, then saves the
-- session, loads it again and checks that it sounds the same. Before saving
-- and after loading it renders one test signal through the track (a bounce
-- with processing) for the shell script to compare. Prints
-- "ok: ..." per fact found, "FAIL: ..." per fact not found, and
-- "session check done" when it got to the end.
--
-- With a third argument, the stereo plug-in's URI, the reloaded session also
-- gets a stereo track with the stereo plug-in, rendered for the shell script
-- to compare with orvo-render (checks.lua, stereo_render).
--
-- Usage: ardour-lua lv2-session-check.lua SESSION_FOLDER PLUGIN_URI [STEREO_PLUGIN_URI]

io.stdout:setvbuf("line")

local folder, uri, stereo_uri = arg[1], arg[2], arg[3]
local session_name = "orvo-lv2-check"

local here = debug.getinfo(1, "S").source:sub(2):match("^(.*/)") or "./"
local checks = dofile(here .. "checks.lua")
local fail, check, near, finish = checks.fail, checks.check, checks.near, checks.finish
local control_names, render, renders = checks.control_names, checks.render, checks.renders
-- The meter is reset after the compressor's onset, so only the steady level counts.
local function settled_peak(track) return checks.settled_peak(track, true) end

-- The number of the control (among the input controls, from 0), which the
-- LuaAPI's parameter calls take; the port index counts the audio ports too.
local function parameter_index(plugin, label)
  local n = 0
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      if plugin:parameter_label(i) == label then return n end
      n = n + 1
    end
  end
  return nil
end

local session = checks.new_session(folder, session_name)
if not session then finish() return end

local found = nil
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.type == ARDOUR.PluginType.LV2 and info.unique_id == uri then found = info end
end
if not found then fail("Ardour does not list the LV2 plug-in " .. uri) finish() return end
print("ok: Ardour lists LV2 " .. found.name .. " " .. found.unique_id)

local presets = {}
for p in found:get_presets(false):iter() do presets[#presets + 1] = p.label end
table.sort(presets)
check(table.concat(presets, ", ") == "Parallel Compression, Serial Compression",
      "presets: " .. table.concat(presets, ", "))

local track = session:new_audio_track(1, 1, nil, 1, "Compressed", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
if not track then fail("no mono audio track") finish() return end
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
track:input():audio(0):disconnect_all()
track:input():audio(0):connect("system:capture_1")
-- Ardour's renders before saving and after loading play this on the track.
local test_region, why = renders.test_region(session)
if not test_region then fail(why) finish() return end
track:playlist():add_region(test_region, Temporal.timepos_t(0), 1, false, 0, 0, false)
print("test signal: " .. renders.path(test_region))

local processor = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.LV2, "")
if processor:isnil() then fail("new_plugin could not instantiate " .. uri) finish() return end
check(track:add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in is on the track")
local plugin = processor:to_insert():plugin(0)
check(processor:to_insert():input_streams():n_audio() == 1 and processor:to_insert():output_streams():n_audio() == 1,
      "one audio input, one audio output")

-- The designated ports come last, in the order they were added: enabled (Ardour ties its
-- own bypass to it), then freeWheeling (Ardour sets it while it exports).
local expected = { "Power", "Attack", "Release", "Threshold", "Slope", "Softness", "Color", "Quality",
                   "Makeup Gain", "Dry/Wet" }
local names = control_names(plugin)
check(table.concat(names, ", ") == table.concat(expected, ", ") .. ", Enabled, Freewheeling",
      #names .. " controls: " .. table.concat(names, ", "))

-- Factory preset 0, "Serial Compression".
local preset0 = { 10, 10, 10, 0, 2, 0, 0, 0.01, 0, 1 }
local shown = {}
local all_match = true
for k, label in ipairs(expected) do
  local i = parameter_index(plugin, label)
  local v = i and ARDOUR.LuaAPI.get_processor_param(processor, i, true)
  shown[#shown + 1] = string.format("%s %g", label, v or -999)
  if not near(v, preset0[k], 1e-6) then all_match = false end
end
check(all_match, "a new instance shows preset 0: " .. table.concat(shown, ", "))

local parallel = plugin:preset_by_label("Parallel Compression")
check(parallel and plugin:load_preset(parallel), "the preset Parallel Compression loads")
local drywet = parameter_index(plugin, "Dry/Wet")
local threshold = parameter_index(plugin, "Threshold")
local makeup = parameter_index(plugin, "Makeup Gain")
check(near(ARDOUR.LuaAPI.get_processor_param(processor, drywet, true), 0.5, 1e-6), "Dry/Wet reads 0.5 after the preset")
check(ARDOUR.LuaAPI.set_processor_param(processor, threshold, -30), "Threshold set to -30 dB")
check(ARDOUR.LuaAPI.set_processor_param(processor, makeup, 6), "Makeup Gain set to 6 dB")

session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
check(ARDOUR.LuaAPI.wait_for_process_callback(8, 2000), "the engine calls run")
local before = settled_peak(track)
print(string.format("peak before saving: %.3f dBFS", before))
check(before < -18 + 6 - 1, "the sine is compressed above the threshold")
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
render(track, processor, "before-saving")
check(session:save_state("", false, false, false, false, false) == 0, "the session is saved")
close_session()

session = load_session(folder, session_name)
if not session then fail("the saved session does not load") finish() return end
local route = session:route_by_name("Compressed")
if route:isnil() then fail("no track Compressed after loading") finish() return end
local reloaded = route:nth_plugin(0)
if reloaded:isnil() then fail("no plug-in on the track after loading") finish() return end
check(reloaded:to_insert():plugin(0):unique_id() == uri, "the reloaded track holds the LV2 plug-in")
check(near(ARDOUR.LuaAPI.get_processor_param(reloaded, threshold, true), -30, 1e-4), "Threshold reads -30 after loading")
check(near(ARDOUR.LuaAPI.get_processor_param(reloaded, drywet, true), 0.5, 1e-6), "Dry/Wet reads 0.5 after loading")
local reloaded_track = route:to_track()
reloaded_track:input():audio(0):disconnect_all()
reloaded_track:input():audio(0):connect("system:capture_1")
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
local after = settled_peak(route)
print(string.format("peak after loading: %.3f dBFS", after))
-- The meter reads the peak of sampled sine periods, which moves by a few
-- hundredths of a dB with their phase; the saved bytes are compared exactly
-- by the shell script.
check(near(after, before, 0.2), "the loaded session sounds as the saved one (peak within 0.2 dB)")
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
render(reloaded_track, reloaded, "after-loading")

if stereo_uri then
  local listed = false
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.LV2 and info.unique_id == stereo_uri then listed = true end
  end
  check(listed, "Ardour lists LV2 " .. stereo_uri)
  checks.stereo_render(session, stereo_uri, ARDOUR.PluginType.LV2, "stereo LV2")
end
finish()
