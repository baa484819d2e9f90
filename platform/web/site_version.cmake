# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Writes the page's service worker from its template: the cache's name is a digest of the site's
# files, so that each build that changes one has a cache of its own. Run as a build step:
# cmake -DTEMPLATE=... -DOUTPUT=... -DFILES="a;b" -P site_version.cmake
set(digests "")
set(names "")
foreach(file IN LISTS FILES)
  file(SHA256 ${file} digest)
  string(APPEND digests ${digest})
  get_filename_component(name ${file} NAME)
  list(APPEND names "'${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 KESTREL_SITE_VERSION)
list(JOIN names ", " KESTREL_SITE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
