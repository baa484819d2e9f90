# The rooms and what each may include: one table for the build's include roots and for the include
# check that runs as a unit test. A room is a folder, or one file (the contract's headers, the entry
# points); it may include its own files and the paths listed after it. Lowest first.
set(kestrel_rooms)
macro(kestrel_room room)
  list(APPEND kestrel_rooms ${room})
  set(kestrel_room_${room} ${ARGN})
endmacro()

set(kestrel_contract platform/platform.h)

kestrel_room(platform/platform.h)
kestrel_room(platform/code_page_437.h)
kestrel_room(runtime/run ${kestrel_contract})
kestrel_room(numeric runtime/run)
kestrel_room(screen numeric runtime/run ${kestrel_contract})
kestrel_room(app screen numeric runtime/run ${kestrel_contract})
kestrel_room(runtime/startup app screen numeric runtime/run ${kestrel_contract})

kestrel_room(platform/headless ${kestrel_contract})
kestrel_room(platform/desktop ${kestrel_contract})
kestrel_room(platform/keyboard platform/code_page_437.h ${kestrel_contract})
# The window's icon is a source file that make_icon writes into the build tree: it includes only
# platform/sdl/window_icon.h and is compiled through this room's include root, as its other files.
kestrel_room(platform/sdl platform/desktop platform/keyboard platform/code_page_437.h ${kestrel_contract})
kestrel_room(platform/web platform/desktop platform/keyboard ${kestrel_contract})
# The entry points sit on top of everything, each beside its own platform.
kestrel_room(platform/headless/main.cpp platform/headless platform/desktop
             runtime/startup app screen numeric runtime/run ${kestrel_contract})
kestrel_room(platform/sdl/main.cpp platform/sdl platform/desktop
             runtime/startup app screen numeric runtime/run ${kestrel_contract})
kestrel_room(platform/web/entry.cpp platform/web platform/desktop platform/keyboard
             runtime/startup app screen numeric runtime/run ${kestrel_contract})

kestrel_room(tools platform/code_page_437.h)
# The icons' generator draws with the triangle stage on the headless platform.
kestrel_room(tools/make_icon.cpp platform/headless platform/desktop app screen numeric runtime/run ${kestrel_contract})

# Only these rooms may include SDL's headers.
set(kestrel_sdl_rooms platform/sdl platform/sdl/main.cpp)
# The folders whose every source file must belong to a room.
set(kestrel_room_folders app screen numeric runtime platform tools)

# Gives `target` an include root in the build tree that holds links to `room` and the paths it may
# include, and nothing else: an include of any other room of the tree then fails to compile.
function(kestrel_include_room target room)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root})
  set(paths ${kestrel_room_${room}})
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${room})
    list(APPEND paths ${room})
  endif()
  foreach(path IN LISTS paths)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
