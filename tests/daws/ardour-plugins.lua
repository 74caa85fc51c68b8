-- Describes every Kilnmoor plug-in as Ardour loads it, one line each:
--   TYPE|ID|NAME|AUDIO INPUTS|AUDIO OUTPUTS|CONTROLS|LATENCY
-- CONTROLS lists each input control as NAME=MIN..MAX:DEFAULT, adding
-- ":integer" for integer controls; LATENCY is what Ardour compensates once
-- the plug-in has run on a track. Run by ardour7-lua (tests/daws/test-daws.sh)
-- in a scratch session: SESSION_DIR and SESSION_NAME.
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"), 44100)
assert(session, "cannot create the session")

local tracks = {}
for channels = 1, 2 do
    tracks[channels] = session:new_audio_track(channels, channels, nil, 1, "t" .. channels,
                                               ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
end

local function number(value)
    return string.format("%g", value)
end

local lines = {}
for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if string.find(info.unique_id, "^urn:kilnmoor:") or string.find(info.name, "^Kilnmoor ")
        or info.creator == "Kilnmoor" then
        local type = ARDOUR.PluginType.name(info.type)
        local proc = ARDOUR.LuaAPI.new_plugin(session, info.unique_id, info.type, "")
        assert(not proc:isnil(), "cannot load " .. info.unique_id)
        local plugin = proc:to_insert():plugin(0)
        local controls = {}
        for i = 0, plugin:parameter_count() - 1 do
            if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
                local _, result = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
                local d = result[2]
                controls[#controls + 1] = plugin:parameter_label(i) .. "=" .. number(d.lower) .. ".." .. number(d.upper)
                    .. ":" .. number(d.normal) .. (d.integer_step and ":integer" or "")
            end
        end
        local audio_in, audio_out = info.n_inputs:n_audio(), info.n_outputs:n_audio()
        local track = tracks[audio_in] or tracks[2]
        assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add " .. info.unique_id)
        ARDOUR.LuaAPI.wait_for_process_callback(4, 10)
        lines[#lines + 1] = table.concat({type, info.unique_id, info.name, audio_in, audio_out,
                                          table.concat(controls, ","), proc:signal_latency()}, "|")
        track:remove_processor(proc, nil, true)
    end
end
table.sort(lines)
for _, line in ipairs(lines) do
    print("plugin|" .. line)
end
close_session()
