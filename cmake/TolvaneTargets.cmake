# Helpers shared by the executables, tests and benchmarks.

# Links the game and platform libraries whole, so that the component types that
# register themselves from static initialisers are all present in the binary.
function(tolvane_link_whole target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tolvane_game>")
endfunction()
