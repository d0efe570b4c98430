# Writes the site's service worker: web/service_worker.js with the names of
# the files that it keeps and the site's version, the first 16 digits of a
# SHA-256 of their names and contents, so that each change to the site
# changes the worker.
#
#   cmake -DSITE=<site folder> -DFILES=<name;...> -DTEMPLATE=<service_worker.js>
#         -DOUTPUT=<file> -P write_service_worker.cmake

cmake_minimum_required(VERSION 3.25)

set(digests "")
foreach(name IN LISTS FILES)
    file(SHA256 "${SITE}/${name}" digest)
    string(APPEND digests "${name} ${digest}\n")
endforeach()
string(SHA256 SITE_VERSION "${digests}")
string(SUBSTRING "${SITE_VERSION}" 0 16 SITE_VERSION)
list(JOIN FILES "," SITE_FILES)
file(READ "${TEMPLATE}" template)
string(CONFIGURE "${template}" worker @ONLY)
file(WRITE "${OUTPUT}" "${worker}")
