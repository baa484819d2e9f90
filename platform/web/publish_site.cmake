# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Publishes the page's site from a staged folder into the served one, for scripts/web:
#   cmake -DSTAGED=... -DSITE=... -DTEMPLATE=.../service-worker.js.in -P publish_site.cmake
# The service worker names every staged file with its SHA-256 and takes its cache's name from
# them, so that each build that changes a file has a cache of its own. Each file is moved in by a
# rename, so that no request sees half of one, and the worker last, once every file it names is
# in place: a worker newer than its files would cache the old ones under the new name. STAGED
# must be on SITE's file system.
foreach(variable IN ITEMS STAGED SITE TEMPLATE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "publish_site.cmake needs -D${variable}=...")
  endif()
endforeach()
set(worker service-worker.js)

file(GLOB names LIST_DIRECTORIES false RELATIVE ${STAGED} ${STAGED}/*)
list(REMOVE_ITEM names ${worker})
list(SORT names)
if(NOT names)
  message(FATAL_ERROR "publish_site.cmake: no file in ${STAGED}")
endif()
set(entries "")
set(digests "")
foreach(name IN LISTS names)
  # The names go into the worker's source as they are.
  if(NOT name MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "publish_site.cmake: a file's name is not plain: ${name}")
  endif()
  file(SHA256 ${STAGED}/${name} digest)
  if(name STREQUAL "index.html")
    string(APPEND entries "  ['./', '${digest}'],\n")
  endif()
  string(APPEND entries "  ['${name}', '${digest}'],\n")
  string(APPEND digests "${name} ${digest}\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 KESTREL_SITE_VERSION)
string(STRIP "${entries}" KESTREL_SITE_FILES)
configure_file(${TEMPLATE} ${STAGED}/${worker} @ONLY)

file(MAKE_DIRECTORY ${SITE})
foreach(name IN LISTS names ITEMS ${worker})
  file(RENAME ${STAGED}/${name} ${SITE}/${name} RESULT failure)
  if(failure)
    message(FATAL_ERROR "publish_site.cmake: ${name} could not be moved into ${SITE} (${failure}); "
                        "the site keeps its old service worker")
  endif()
endforeach()

# What an older build published and this one does not: no worker names it any more.
file(GLOB published LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM published ${names} ${worker})
foreach(name IN LISTS published)
  file(REMOVE ${SITE}/${name})
endforeach()
