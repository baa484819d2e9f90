# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The rooms and what each may include: the one table for the build's include roots, for the order
# and the conditions in which the root CMakeLists.txt adds the rooms' folders, for the include check
# that runs as a unit test, and for README's Layout (cmake/room_table.cmake writes it from here).
# A room is a folder, or one file (the contract's headers, the entry points); it may include its
# own files and the rooms after INCLUDES, each declared above it, so lowest first. ABOUT says what
# lives there; a folder with a CMakeLists.txt is added when the condition after WHEN holds.
# Adding a room is one line here and its folder.
get_filename_component(kestrel_source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(kestrel_rooms)
function(kestrel_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ABOUT" "INCLUDES;WHEN")
  if(NOT EXISTS ${kestrel_source_dir}/${room})
    message(FATAL_ERROR "cmake/rooms.cmake: the room ${room} has no folder or file of that name")
  endif()
  foreach(path IN LISTS arg_INCLUDES)
    if(NOT path IN_LIST kestrel_rooms)
      message(FATAL_ERROR "cmake/rooms.cmake: ${room} may include ${path}, which is no room declared above it")
    endif()
  endforeach()
  if(NOT DEFINED arg_WHEN)
    set(arg_WHEN TRUE)
  endif()
  set(kestrel_rooms ${kestrel_rooms} ${room} PARENT_SCOPE)
  set(kestrel_room_${room} ${arg_INCLUDES} PARENT_SCOPE)
  set(kestrel_room_about_${room} "${arg_ABOUT}" PARENT_SCOPE)
  set(kestrel_room_when_${room} ${arg_WHEN} PARENT_SCOPE)
endfunction()

set(kestrel_contract platform/platform.h)
set(kestrel_core app screen numeric runtime ${kestrel_contract})

kestrel_room(platform/platform.h
  ABOUT "the contract with the outside world; the surface's 640×480 and 16 colours, the rule for when a wait begins")
kestrel_room(platform/code_page_437.h ABOUT "the PC character set as Unicode, for the glyphs and the key translation")
kestrel_room(runtime INCLUDES ${kestrel_contract} ABOUT "the run's state, its end and report, the procedure frames, the trace")
kestrel_room(numeric INCLUDES runtime ABOUT "the pseudo-random generator, the conversions, the numeric environment")
kestrel_room(screen INCLUDES numeric runtime ${kestrel_contract}
  ABOUT "the screen state, text cells, key polling, line drawing, the console; the glyph table, made at build time by `tools/make_font`")
kestrel_room(app INCLUDES screen numeric runtime ${kestrel_contract} ABOUT "the main level and the two recursive figures")

# The platforms stand beside the core: each includes only the contract and its own helpers. Each
# implementation of the contract is an object library, so that the one an executable links
# resolves the core's calls whatever the link order.
kestrel_room(platform/recording INCLUDES ${kestrel_contract}
  ABOUT "the animated GIF of a run: the presents as frames of the changed rectangle with their delays, the GIF89a blocks and their LZW codes")
kestrel_room(platform/headless INCLUDES platform/recording ${kestrel_contract} WHEN NOT EMSCRIPTEN
  ABOUT "the platform in memory, for tests")
kestrel_room(platform/desktop INCLUDES ${kestrel_contract}
  ABOUT "the desktop side without SDL: the POSIX terminal and its Windows form on handles, the output file's too, the options and the present rules (also the page's), screenshots and PNG files (their bytes also the page's)")
kestrel_room(platform/keyboard INCLUDES platform/code_page_437.h ${kestrel_contract}
  ABOUT "the US keyboard table of the PC keyboard BIOS by physical key (USB usage numbers), for the window and the page")
# The window's icon is a source file that make_icon writes into the build tree: it includes only
# platform/sdl/window_icon.h and is compiled through this room's include root, as its other files.
kestrel_room(platform/sdl INCLUDES platform/desktop platform/recording platform/keyboard platform/code_page_437.h ${kestrel_contract}
  WHEN KESTREL_BUILD_SDL
  ABOUT "the SDL window (in five parts around `window_state.h`; its icon, `window_icon.h`, is drawn by `make_icon` into the build tree), the key translation")
# The Windows window; its set-1 key table is built and tested on Linux too.
kestrel_room(platform/win32 INCLUDES platform/desktop platform/recording platform/keyboard ${kestrel_contract}
  WHEN NOT EMSCRIPTEN
  ABOUT "the Windows window on GDI (its state in `window_state.h`; its icon, manifest and version as resources), the set-1 scan code table")
kestrel_room(platform/web INCLUDES platform/desktop platform/recording platform/keyboard platform/code_page_437.h ${kestrel_contract}
  WHEN NOT WIN32
  ABOUT "the page: the platform on a canvas with Asyncify or JSPI for the waits, its recording, the browser's key names, `page/` (index.html and its script), a static server, the console line's words")

kestrel_room(tools INCLUDES platform/code_page_437.h ABOUT "the build-time glyph generator")
kestrel_room(tools/make_icon.cpp INCLUDES platform/headless platform/recording platform/desktop ${kestrel_core}
  ABOUT "the icons, drawn at build time by the triangle stage on the headless platform: the installed PNGs, the window's icon as a source file, the page's favicon and its 192 and 512 px icons")

# On top: the start-up frame, which sets up every room of the core and enters the main level, and
# each program's entry point, with its own platform.
kestrel_room(startup INCLUDES ${kestrel_core}
  ABOUT "the start-up frame that sets up every room of the core and enters the main level")
kestrel_room(startup/headless_main.cpp INCLUDES startup platform/headless platform/recording platform/desktop ${kestrel_core}
  ABOUT "the entry point of `kestrel4-headless`")
kestrel_room(startup/window_main.cpp INCLUDES startup platform/sdl platform/desktop ${kestrel_core}
  ABOUT "the entry point of `kestrel4`, the window")
kestrel_room(startup/win32_main.cpp INCLUDES startup platform/win32 platform/desktop ${kestrel_core}
  ABOUT "the entry point of `kestrel4.exe`, the Windows window")
kestrel_room(startup/page_entry.cpp INCLUDES startup platform/web platform/desktop platform/keyboard ${kestrel_core}
  ABOUT "the entry point of the page's `kestrel4`")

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
# Windows' headers only in the files that serve Windows alone: platform/win32 and the desktop's
# Windows forms, which the Windows build compiles in place of the POSIX files named beside them.
set(kestrel_windows_files platform/desktop/console_win32.cpp platform/desktop/output_file_win32.cpp
                          platform/desktop/utf16.cpp platform/desktop/utf16.h)
set(kestrel_posix_files platform/desktop/console.cpp platform/desktop/output_file.cpp)
set(kestrel_library_Windows_pattern "windows\\.h|timeapi\\.h|shellapi\\.h|io\\.h")
set(kestrel_library_Windows_rooms platform/win32 ${kestrel_windows_files})

# The top folders of the rooms: every source file in them must belong to a room, and every
# CMakeLists.txt in them to a folder room.
set(kestrel_room_folders)
foreach(room IN LISTS kestrel_rooms)
  string(REGEX REPLACE "/.*" "" folder ${room})
  list(APPEND kestrel_room_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES kestrel_room_folders)

# Adds each folder room with a CMakeLists.txt, lowest first, when its condition holds; refuses a
# CMakeLists.txt in the rooms' folders that is no folder room's, which would otherwise go unbuilt.
macro(kestrel_add_rooms)
  foreach(folder IN LISTS kestrel_room_folders)
    file(GLOB_RECURSE listfiles RELATIVE ${kestrel_source_dir} ${kestrel_source_dir}/${folder}/CMakeLists.txt)
    foreach(listfile IN LISTS listfiles)
      get_filename_component(room ${listfile} DIRECTORY)
      if(NOT room IN_LIST kestrel_rooms)
        message(FATAL_ERROR "${listfile}: ${room} is no room of cmake/rooms.cmake; add a line for it to the table there")
      endif()
    endforeach()
  endforeach()
  foreach(room IN LISTS kestrel_rooms)
    if(EXISTS ${kestrel_source_dir}/${room}/CMakeLists.txt AND (${kestrel_room_when_${room}}))
      add_subdirectory(${room})
    endif()
  endforeach()
endmacro()

# Gives `target` an include root in the build tree that holds links to `room` and the paths it may
# include, and nothing else: an include of any other room of the tree then fails to compile.
function(kestrel_include_room target room)
  if(NOT room IN_LIST kestrel_rooms)
    message(FATAL_ERROR "kestrel_include_room(${target} ${room}): ${room} is no room of cmake/rooms.cmake; "
                        "add a line for it to the table there")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root})
  set(paths ${kestrel_room_${room}})
  if(IS_DIRECTORY ${kestrel_source_dir}/${room})
    list(APPEND paths ${room})
  endif()
  foreach(path IN LISTS paths)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${kestrel_source_dir}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
