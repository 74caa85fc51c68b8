-- Loads every preset of every Kilnmoor LV2 plug-in by its name, as Ardour's
-- preset menu does, and prints one line for each:
--   preset|URI|LABEL|VALUES
-- VALUES are the plug-in's input controls once the preset is loaded, in
-- port order, separated by spaces. Run by ardour7-lua (scripts/test-daws.sh)
-- in a scratch session: SESSION_DIR and SESSION_NAME.
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"), 44100)
assert(session, "cannot create the session")

local lines = {}
for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.LV2 and string.find(info.unique_id, "^urn:kilnmoor:") then
        for preset in info:get_presets():iter() do
            local proc = ARDOUR.LuaAPI.new_plugin(session, info.unique_id, info.type, preset.label)
            assert(not proc:isnil(), "cannot load " .. info.unique_id)
            local plugin = proc:to_insert():plugin(0)
            local loaded = plugin:last_preset()
            assert(loaded.valid and loaded.label == preset.label, info.unique_id .. ": " .. preset.label .. " not loaded")
            -- The input controls count from 0 in port order, as
            -- set_processor_param counts them.
            local values = {}
            for i = 0, plugin:parameter_count() - 1 do
                if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
                    values[#values + 1] = string.format("%g", ARDOUR.LuaAPI.get_processor_param(proc, #values, true))
                end
            end
            lines[#lines + 1] = table.concat({info.unique_id, preset.label, table.concat(values, " ")}, "|")
        end
    end
end
table.sort(lines)
for _, line in ipairs(lines) do
    print("preset|" .. line)
end
close_session()
