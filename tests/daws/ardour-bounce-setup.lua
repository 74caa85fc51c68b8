-- Puts one Kilnmoor plug-in on a track of the Ardour session named by the
-- environment, with its controls at the given levels, and saves the session.
-- Run by ardour7-lua (scripts/test-daws.sh), which writes the take into the
-- session afterwards. Environment: SESSION_DIR, SESSION_NAME, PLUGIN_TYPE
-- (LV2 or LADSPA), PLUGIN_ID (URI or LADSPA id), CHANNELS (1 or 2), LEVELS
-- (the control values in port order, separated by spaces) or PRESET (the
-- name of a preset of the plug-in's, loaded as Ardour's preset menu loads it).
AudioEngine:set_backend("None (Dummy)", "", "")
local session = load_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"))
assert(session, "cannot load the session")
local channels = tonumber(os.getenv("CHANNELS"))
local tracks = session:new_audio_track(channels, channels, nil, 1, "take", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
-- Headless, nothing is connected for us: the track plays into the master bus
-- channel for channel, and its input stays open, so that it hears silence.
track:input():disconnect_all(nil)
track:output():disconnect_all(nil)
for c = 0, channels - 1 do
    assert(track:output():audio(c):connect("Master/audio_in " .. (c + 1)) == 0, "cannot connect the track")
end
local preset = os.getenv("PRESET") or ""
local proc = ARDOUR.LuaAPI.new_plugin(session, os.getenv("PLUGIN_ID"), ARDOUR.PluginType[os.getenv("PLUGIN_TYPE")], preset)
assert(not proc:isnil(), "cannot load the plug-in")
if preset ~= "" then
    local loaded = proc:to_insert():plugin(0):last_preset()
    assert(loaded.valid and loaded.label == preset, "cannot load the preset " .. preset)
end
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the plug-in")
local n = 0
for level in string.gmatch(os.getenv("LEVELS") or "", "%S+") do
    assert(ARDOUR.LuaAPI.set_processor_param(proc, n, tonumber(level)), "cannot set control " .. n)
    n = n + 1
end
print("track " .. track:name() .. " plugin " .. proc:name())
session:save_state("", false, false, false, false, false)
close_session()
