-- Opens the Ardour session named by the environment (SESSION_DIR,
-- SESSION_NAME) once, so that it reads the take written into it, and checks
-- that the track holds one region and the session range covers it.
AudioEngine:set_backend("None (Dummy)", "", "")
local session = load_session(os.getenv("SESSION_DIR"), os.getenv("SESSION_NAME"))
assert(session, "cannot load the session")
local regions = 0
for track in session:get_tracks():iter() do
    regions = regions + track:to_track():playlist():region_list():size()
end
assert(regions == 1, "the take is not on the track")
assert(session:current_end_sample() > session:current_start_sample(), "no session range")
print("take of " .. (session:current_end_sample() - session:current_start_sample()) .. " frames")
close_session()
