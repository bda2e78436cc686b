-- Run by check-ardour-session.sh in ardour-lua (Ardour's headless session
-- tool): a new session on the Dummy engine, a mono track fed with the
-- engine's -18 dBFS sine, our plug-in on it, the transport rolling; the
-- session saved and loaded again. Before saving and after loading it renders
-- one test signal through the track (a bounce with processing) for the shell
-- script to compare. Prints
-- "ok: ..." per fact found, "FAIL: ..." per fact not found, and
-- "session check done" when it got to the end.
--
-- With a third argument, the stereo plug-in's name, the reloaded session also
-- gets a stereo track with the stereo plug-in, rendered for the shell script
-- to compare with orvo-render (checks.lua, stereo_render).
--
-- Usage: ardour-lua session-check.lua SESSION_FOLDER PLUGIN_NAME [STEREO_PLUGIN_NAME]

-- The shell script reads this output even if Ardour crashes later.
io.stdout:setvbuf("line")

local folder, plugin_name, stereo_name = arg[1], arg[2], arg[3]
local session_name = "orvo-check"

local here = debug.getinfo(1, "S").source:sub(2):match("^(.*/)") or "./"
local checks = dofile(here .. "checks.lua")
local fail, check, near, finish = checks.fail, checks.check, checks.near, checks.finish
local control_names, render, renders = checks.control_names, checks.render, checks.renders
local function settled_peak(track) return checks.settled_peak(track, false) end

local function parameter_index(plugin, label)
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(i) == label then return i end
  end
  return nil
end

local session = checks.new_session(folder, session_name)
if not session then finish() return end
check(AudioEngine:running(), "the Dummy engine runs at " .. session:nominal_sample_rate() .. " Hz")

local found = nil
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.type == ARDOUR.PluginType.VST3 and info.name == plugin_name then found = info end
end
if not found then fail("Ardour does not list the VST3 plug-in " .. plugin_name) finish() return end
print("ok: Ardour lists VST3 " .. found.name .. " " .. found.unique_id .. " at " .. found.path)

local track = session:new_audio_track(1, 1, nil, 1, "Compressed", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
if not track then fail("no mono audio track") finish() return end
-- Monitor the input so that the sine reaches the plug-in while rolling.
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
track:input():audio(0):disconnect_all()
track:input():audio(0):connect("system:capture_1")
check(track:input():audio(0):connected_to("system:capture_1"), "the track's input takes system:capture_1")
-- Ardour's renders before saving and after loading play this on the track.
local test_region, why = renders.test_region(session)
if not test_region then fail(why) finish() return end
track:playlist():add_region(test_region, Temporal.timepos_t(0), 1, false, 0, 0, false)
print("test signal: " .. renders.path(test_region))

local processor = ARDOUR.LuaAPI.new_plugin(session, plugin_name, ARDOUR.PluginType.VST3, "")
if processor:isnil() then fail("new_plugin could not instantiate " .. plugin_name) finish() return end
check(track:add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in is on the track")
local insert = processor:to_insert()
local plugin = insert:plugin(0)
check(plugin:name() == plugin_name, "plugin name " .. plugin:name())
check(plugin:maker() == "Orvo Audio", "maker " .. plugin:maker())
check(insert:input_streams():n_audio() == 1 and insert:output_streams():n_audio() == 1,
      "one audio input, one audio output")

-- The Preset parameter is the program change, which Ardour keeps for itself
-- and does not show as a control.
local expected = { "Bypass", "Power", "Attack", "Release", "Threshold", "Slope", "Softness", "Color",
                   "Quality", "Makeup Gain", "Dry/Wet" }
local names = control_names(plugin)
check(table.concat(names, ", ") == table.concat(expected, ", "),
      #names .. " controls: " .. table.concat(names, ", "))
for i = 0, plugin:parameter_count() - 1 do
  local _, refs = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  local d = refs[2]
  print(string.format("control %d %s: %g .. %g, default %g", i, plugin:parameter_label(i), d.lower, d.upper,
                      d.normal))
end

local threshold = parameter_index(plugin, "Threshold")
local makeup = parameter_index(plugin, "Makeup Gain")
local softness = parameter_index(plugin, "Softness")
local quality = parameter_index(plugin, "Quality")
local drywet = parameter_index(plugin, "Dry/Wet")
if not threshold or not makeup or not softness or not quality or not drywet then
  fail("no Threshold, Makeup Gain, Softness, Quality or Dry/Wet control") finish() return
end
local function value_of(proc, index) return ARDOUR.LuaAPI.get_processor_param(proc, index, true) end

-- Right after insert Ardour shows what the plug-in runs: factory preset 0
-- (Softness 0, Quality 0.01), not the parameter records' defaults (-2, 0.1).
print(string.format("after insert: Softness %g, Quality %g", value_of(processor, softness),
                    value_of(processor, quality)))
check(near(value_of(processor, softness), 0, 1e-6) and near(value_of(processor, quality), 0.01, 1e-6),
      "after insert Ardour shows preset 0's Softness 0 and Quality 0.01")

-- Both factory presets are in Ardour's preset list, by name.
for _, name in ipairs({ "Serial Compression", "Parallel Compression" }) do
  local record = plugin:preset_by_label(name)
  check(record ~= nil and record.label == name, "Ardour lists the factory preset " .. name)
  if record then print("preset " .. record.label .. " " .. record.uri) end
end

session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
check(ARDOUR.LuaAPI.wait_for_process_callback(8, 2000), "the engine calls process")

-- At the default settings (threshold 0 dB, no makeup) the sine is below the
-- threshold: it passes unchanged.
local dry = settled_peak(track)
print(string.format("peak at the default settings: %.2f dBFS", dry))
check(near(dry, -18, 0.5), "the -18 dBFS sine passes at the default settings")

check(ARDOUR.LuaAPI.set_processor_param(processor, threshold, -30), "Threshold set to -30 dB")
local compressed = settled_peak(track)
local value = ARDOUR.LuaAPI.get_processor_param(processor, threshold, true)
print(string.format("Threshold reads back %g", value))
check(near(value, -30, 1e-3), "Threshold reads back -30 dB while rolling")
print(string.format("peak with the threshold at -30 dB: %.2f dBFS", compressed))
check(compressed < dry - 3, "the sine is compressed above the threshold")

check(ARDOUR.LuaAPI.set_processor_param(processor, makeup, 12), "Makeup Gain set to 12 dB")
local made_up = settled_peak(track)
print(string.format("peak with 12 dB makeup gain: %.2f dBFS", made_up))
check(near(made_up - compressed, 12, 0.5), "the makeup gain adds 12 dB")

local stats_found, stats = insert:get_stats(0, 0, 0, 0)
check(stats_found, "Ardour timed the plug-in's process calls")
if stats_found then
  print(string.format("process time per cycle: min %d us, max %d us, mean %.1f us", stats[1], stats[2],
                      stats[3]))
end
check(session:transport_rolling() and session:transport_sample() > 0,
      "the transport rolled to sample " .. session:transport_sample())

-- Loading "Parallel Compression" through Ardour's preset API: Ardour shows the
-- preset's values (Dry/Wet 0.5, Threshold and Makeup Gain back at 0 dB) and
-- the track sounds like it: with the threshold at -30 dB again, half of the
-- dry sine is mixed back into the compressed one.
local parallel = plugin:preset_by_label("Parallel Compression")
check(parallel ~= nil and plugin:load_preset(parallel), "Ardour loads the preset Parallel Compression")
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
print(string.format("after loading Parallel Compression: Dry/Wet %g, Threshold %g, Makeup Gain %g",
                    value_of(processor, drywet), value_of(processor, threshold), value_of(processor, makeup)))
check(near(value_of(processor, drywet), 0.5, 1e-6), "Ardour shows Dry/Wet 0.5 after loading Parallel Compression")
check(near(value_of(processor, threshold), 0, 1e-6) and near(value_of(processor, makeup), 0, 1e-6),
      "Ardour shows the preset's Threshold and Makeup Gain of 0 dB")
check(ARDOUR.LuaAPI.set_processor_param(processor, threshold, -30), "Threshold set to -30 dB again")
local parallel_peak = settled_peak(track)
print(string.format("peak of Parallel Compression at -30 dB: %.2f dBFS", parallel_peak))
check(parallel_peak > compressed + 1 and parallel_peak < dry - 0.5,
      "the parallel preset mixes the dry sine into the compressed one")

-- A preset of Ardour's own, saved and loaded back while rolling: Ardour hands
-- the plug-in its state under a lock of its own, which the plug-in must not
-- make Ardour wait for (a restartComponent from inside that call would).
local mine = plugin:save_preset("orvo-check")
check(ARDOUR.LuaAPI.set_processor_param(processor, threshold, -10), "Threshold set to -10 dB")
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
check(mine ~= nil and plugin:load_preset(mine), "Ardour loads its own preset of the plug-in while rolling")
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
check(near(value_of(processor, threshold), -30, 1e-3), "Ardour's own preset brings Threshold back to -30 dB")

-- What Ardour shows of every control, to compare after the reload.
local shown = {}
for i = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then shown[i] = value_of(processor, i) end
end

session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
render(track, processor, "before-saving")
-- The render cut the input; the reloaded session is to hear the sine again.
track:input():audio(0):connect("system:capture_1")
check(session:save_state("", false, false, false, false, false) == 0, "the session is saved")
close_session()

-- The saved session, loaded again: the same values and the same sound.
local reloaded = load_session(folder, session_name)
if not reloaded then fail("the saved session does not load") finish() return end
local track2 = reloaded:route_by_name("Compressed")
local processor2 = track2 and track2:nth_plugin(0)
if not processor2 or processor2:isnil() then fail("no plug-in on the reloaded track") finish() return end
local same = true
for i, v in pairs(shown) do
  if not near(value_of(processor2, i), v, 1e-6) then
    same = false
    print(string.format("control %d was %g, reloaded %g", i, v, value_of(processor2, i)))
  end
end
check(same, "the reloaded session shows every control as saved")
reloaded:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
check(ARDOUR.LuaAPI.wait_for_process_callback(8, 2000), "the reloaded session processes")
local reloaded_peak = settled_peak(track2)
print(string.format("peak after the reload: %.2f dBFS", reloaded_peak))
-- The meter of a live engine wanders by a few hundredths of a dB on a busy
-- machine; any other setting (preset 0's full wet signal, say) is 2 dB away.
check(near(reloaded_peak, parallel_peak, 0.3), "the reloaded session sounds as before")
reloaded:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
render(track2:to_track(), processor2, "after-loading")

if stereo_name then
  local listed = false
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.VST3 and info.name == stereo_name then listed = true end
  end
  check(listed, "Ardour lists VST3 " .. stereo_name)
  checks.stereo_render(reloaded, stereo_name, ARDOUR.PluginType.VST3, "stereo VST3")
end
finish()
