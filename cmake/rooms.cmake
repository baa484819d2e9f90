# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The rooms and what each may include: one table for the build's include roots and for the include
# check that runs as a unit test. A room is a folder, or one file (the contract's headers, the entry
# points); it may include its own files and the paths listed after it. Lowest first: the root
# CMakeLists.txt adds the folders in this order.
set(kestrel_rooms)
macro(kestrel_room room)
  list(APPEND kestrel_rooms ${room})
  set(kestrel_room_${room} ${ARGN})
endmacro()

set(kestrel_contract platform/platform.h)
set(kestrel_core app screen numeric runtime ${kestrel_contract})

kestrel_room(platform/platform.h)
kestrel_room(platform/code_page_437.h)
kestrel_room(runtime ${kestrel_contract})
kestrel_room(numeric runtime)
kestrel_room(screen numeric runtime ${kestrel_contract})
kestrel_room(app screen numeric runtime ${kestrel_contract})

# The platforms stand beside the core: each includes only the contract and its own helpers.
kestrel_room(platform/recording ${kestrel_contract})
kestrel_room(platform/headless platform/recording ${kestrel_contract})
kestrel_room(platform/desktop ${kestrel_contract})
kestrel_room(platform/keyboard platform/code_page_437.h ${kestrel_contract})
# The window's icon is a source file that make_icon writes into the build tree: it includes only
# platform/sdl/window_icon.h and is compiled through this room's include root, as its other files.
kestrel_room(platform/sdl platform/desktop platform/recording platform/keyboard platform/code_page_437.h ${kestrel_contract})
kestrel_room(platform/win32 platform/desktop platform/recording platform/keyboard ${kestrel_contract})
kestrel_room(platform/web platform/desktop platform/recording platform/keyboard platform/code_page_437.h ${kestrel_contract})

kestrel_room(tools platform/code_page_437.h)
# The icons' generator draws with the triangle stage on the headless platform.
kestrel_room(tools/make_icon.cpp platform/headless platform/recording platform/desktop ${kestrel_core})

# On top: the start-up frame, which sets up every room of the core and enters the main level, and
# the three programs' entry points, each with its own platform.
kestrel_room(startup ${kestrel_core})
kestrel_room(startup/headless_main.cpp startup platform/headless platform/recording platform/desktop ${kestrel_core})
kestrel_room(startup/window_main.cpp startup platform/sdl platform/desktop ${kestrel_core})
kestrel_room(startup/win32_main.cpp startup platform/win32 platform/desktop ${kestrel_core})
kestrel_room(startup/page_entry.cpp startup platform/web platform/desktop platform/keyboard ${kestrel_core})

# The outside libraries' headers, by the pattern of their include (<...>), and the rooms that may
# include them: they are on the system's path for every room, so only the include check holds them.
# libpng is the tests' independent reader of the program's PNGs, and no room's.
set(kestrel_libraries SDL zlib libpng X11 emscripten Windows)
set(kestrel_library_SDL_pattern "SDL[^>]*")
set(kestrel_library_SDL_rooms platform/sdl)
set(kestrel_library_zlib_pattern "zlib\\.h|zconf\\.h")
set(kestrel_library_zlib_rooms platform/desktop)
set(kestrel_library_libpng_pattern "png\\.h|pngconf\\.h")
set(kestrel_library_libpng_rooms)
set(kestrel_library_X11_pattern "X11/[^>]*")
set(kestrel_library_X11_rooms platform/sdl)
set(kestrel_library_emscripten_pattern "emscripten[^>]*|wasm_simd128\\.h")
set(kestrel_library_emscripten_rooms platform/web startup/page_entry.cpp)
set(kestrel_library_Windows_pattern "windows\\.h|timeapi\\.h|shellapi\\.h|io\\.h")
set(kestrel_library_Windows_rooms platform/win32 platform/desktop)

# The folders whose every source file must belong to a room.
set(kestrel_room_folders app screen numeric runtime platform tools startup)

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
