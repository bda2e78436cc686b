-- Run by measure-ardour-load.sh in ardour-lua: a new session on the Dummy engine with COUNT mono
-- tracks, each fed with the engine's sine and running one instance of a compressor plug-in, the
-- transport rolling. It reads Ardour's DSP load, first with the settings left alone, then while
-- a loop moves one control of the instances in turn, RATE changes a second in all (each
-- instance's value moves between LOW and HIGH, so every change is a new value). Prints one line
-- a phase:
--   phase NAME: dsp mean M max X, instance worst max W us mean A us, CHANGES changes in S s
-- where M and X are Ardour's DSP load in percent (sampled at every step of the loop) and W and A
-- the largest and the mean of Ardour's per-instance process times (the worst instance's maximum,
-- the mean of the instances' means).
--
-- Usage: ardour-lua -X -- dsp-load.lua SESSION_FOLDER TYPE PLUGIN CONTROL LOW HIGH COUNT RATE SECONDS
--   TYPE is LV2 or VST3, PLUGIN the LV2 URI or the VST3 name; "--" lets LOW and HIGH be negative.

io.stdout:setvbuf("line")

local folder, kind, plugin_id, control = arg[1], arg[2], arg[3], arg[4]
local low, high = tonumber(arg[5]), tonumber(arg[6])
local count, rate, seconds = tonumber(arg[7]), tonumber(arg[8]), tonumber(arg[9])
local plugin_type = kind == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend or backend:isnil() then print("FAIL: no Dummy audio backend") return end
backend:set_device_name("Sine Wave")
local session = create_session(folder, "dsp-load", 48000)
if not session then print("FAIL: no session") return end

local inserts, processors = {}, {}
local index = nil
for i = 1, count do
  local track = session:new_audio_track(1, 1, nil, 1, "T" .. i, ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  track:input():audio(0):disconnect_all()
  track:input():audio(0):connect("system:capture_1")
  local processor = ARDOUR.LuaAPI.new_plugin(session, plugin_id, plugin_type, "")
  if processor:isnil() then print("FAIL: new_plugin could not instantiate " .. plugin_id) close_session() return end
  track:add_processor_by_index(processor, 0, nil, true)
  local insert = processor:to_insert()
  if not index then
    local plugin, n = insert:plugin(0), 0
    for p = 0, plugin:parameter_count() - 1 do
      if plugin:parameter_is_control(p) and plugin:parameter_is_input(p) then
        if plugin:parameter_label(p) == control then index = n end
        n = n + 1
      end
    end
    if not index then print("FAIL: no control " .. control) close_session() return end
  end
  ARDOUR.LuaAPI.set_processor_param(processor, index, low)
  processors[i], inserts[i] = processor, insert
end
print(string.format("%d tracks with %s, control %s", count, plugin_id, control))

session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.wait_for_process_callback(8, 2000)
-- The load stays high for a few seconds after the transport starts.
sleep(8)

local function phase(name, changing)
  for _, insert in ipairs(inserts) do insert:clear_stats() end
  local step, changes, sum, samples, peak = 0, 0, 0, 0, 0
  local start = session:transport_sample()
  local length = seconds * session:nominal_sample_rate()
  while session:transport_sample() - start < length do
    if changing then
      local k = step % count + 1
      local up = (step // count) % 2 == 0
      ARDOUR.LuaAPI.set_processor_param(processors[k], index, up and high or low)
      changes = changes + 1
    end
    step = step + 1
    sleep(1 / rate)
    local load = AudioEngine:get_dsp_load()
    sum, samples, peak = sum + load, samples + 1, math.max(peak, load)
  end
  local elapsed = (session:transport_sample() - start) / session:nominal_sample_rate()
  local worst, means = 0, 0
  for _, insert in ipairs(inserts) do
    local found, stats = insert:get_stats(0, 0, 0, 0)
    if found then worst, means = math.max(worst, stats[2]), means + stats[3] end
  end
  print(string.format("phase %s: dsp mean %.1f max %.1f, instance worst max %d us mean %.1f us, %d changes in %.1f s",
                      name, sum / samples, peak, worst, means / count, changes, elapsed))
end

phase("still", false)
phase("changing", true)
phase("still-after", false)
close_session()
print("dsp-load done")
