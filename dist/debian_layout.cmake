# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Run by CPack on the package's staging tree: Debian wants the manual page compressed and a
# changelog beside the copyright, both compressed with gzip -9n (no name, no time stamp), and the
# program stripped of the compiler's notes as well, as dh_strip does.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
execute_process(COMMAND ${CPACK_KESTREL_STRIP} --remove-section=.comment --remove-section=.note
                        ${root}/${CPACK_KESTREL_PROGRAM} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${root}/${CPACK_KESTREL_MAN_PAGE} COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${CPACK_KESTREL_CHANGELOG} ${root}/${CPACK_KESTREL_DOC_DIR}/changelog)
execute_process(COMMAND gzip -9nf ${root}/${CPACK_KESTREL_DOC_DIR}/changelog COMMAND_ERROR_IS_FATAL ANY)
