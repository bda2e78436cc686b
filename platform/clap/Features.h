/*
 * Supplies the strings a descriptor lists in its null-terminated features array to tell hosts the
 * plugin's categories.
 */
#pragma once

// Feature keywords of plugin descriptors.
static constexpr const char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";
static constexpr const char CLAP_PLUGIN_FEATURE_COMPRESSOR[] = "compressor";
static constexpr const char CLAP_PLUGIN_FEATURE_MONO[] = "mono";
static constexpr const char CLAP_PLUGIN_FEATURE_STEREO[] = "stereo";
