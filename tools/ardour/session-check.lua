-- Run by check-ardour-session.sh in ardour-lua (Ardour's headless session
-- tool): a new session on the Dummy engine, a mono track fed with the
-- engine's -18 dBFS sine, our plug-in on it, the transport rolling. Prints
-- "ok: ..." per fact found, "FAIL: ..." per fact not found, and
-- "session check done" when it got to the end.
--
-- Usage: ardour-lua session-check.lua SESSION_FOLDER PLUGIN_NAME

-- The shell script reads this output even if Ardour crashes later.
io.stdout:setvbuf("line")

local folder, plugin_name = arg[1], arg[2]
local session_name = "orvo-check"

local failures = 0
local function fail(text) print("FAIL: " .. text); failures = failures + 1 end
local function check(condition, text) if condition then print("ok: " .. text) else fail(text) end end
local function near(a, b, tolerance) return a ~= nil and math.abs(a - b) <= tolerance end
local function finish()
  if Session then close_session() end
  print(string.format("session check done, %d failure(s)", failures))
end

-- Lists the controls of a plug-in insert in the order Ardour shows them.
local function control_names(plugin)
  local names = {}
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      names[#names + 1] = plugin:parameter_label(i)
    end
  end
  return names
end

local function parameter_index(plugin, label)
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(i) == label then return i end
  end
  return nil
end

-- The peak the track's meter holds after the level has had time to settle
-- (the meter falls back slowly when the level drops).
local function settled_peak(track)
  ARDOUR.LuaAPI.wait_for_process_callback(4, 2000)
  sleep(1)
  return track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend or backend:isnil() then fail("no Dummy audio backend") finish() return end
-- The Dummy engine's capture ports then carry a -18 dBFS sine.
backend:set_device_name("Sine Wave")

local session = create_session(folder, session_name, 48000)
if not session then fail("no session created in " .. folder) finish() return end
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
if not threshold or not makeup then fail("no Threshold or Makeup Gain control") finish() return end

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

session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
check(session:save_state("", false, false, false, false, false) == 0, "the session is saved")
finish()
