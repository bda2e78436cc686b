ardour {
	["type"]    = "dsp",
	name        = "Orvo Stereo Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Orvo Audio",
	description = [[The stereo session checks' test signal: white noise of its own in each channel, one channel at -12 dBFS and the other 18 dB below, the louder side changing every quarter second, so that each channel in turn sets a linked compressor's gain.]]
}

-- Put among the scripts of the checks' private HOME by checks.sh (private_home), where
-- ardour-lua finds it by name (render.lua, stereo_test_region).

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local cmem = nil
local gen = {}
local done = 0
local rate = 48000

function dsp_init (r)
	rate = r
	cmem = ARDOUR.DSP.DspShm (8192)
	gen[1] = ARDOUR.DSP.Generator ()
	gen[2] = ARDOUR.DSP.Generator ()
	gen[1]:set_type (ARDOUR.DSP.NoiseType.UniformWhiteNoise)
	gen[2]:set_type (ARDOUR.DSP.NoiseType.UniformWhiteNoise)
end

function dsp_run (ins, outs, n_samples)
	local loud = ARDOUR.DSP.dB_to_coefficient (-12)
	local quiet = ARDOUR.DSP.dB_to_coefficient (-30)
	local left_loud = math.floor (done / (rate / 4)) % 2 == 0
	for c = 1, 2 do
		ARDOUR.DSP.memset (outs[c], 0, n_samples)
		gen[c]:run (cmem:to_float (0), n_samples)
		local level = ((c == 1) == left_loud) and loud or quiet
		ARDOUR.DSP.mix_buffers_with_gain (outs[c], cmem:to_float (0), n_samples, level)
	end
	done = done + n_samples
end
