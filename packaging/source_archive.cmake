# cmake -DSOURCE=DIR -DOUTPUT=FILE.tar.gz -DPREFIX=NAME-VERSION -P source_archive.cmake
# The source archive (the package_source target): the files git tracks in the last commit of the
# checkout at SOURCE, under PREFIX/, as gzip'd tar made by git archive, so the same commit always
# gives the same bytes (time stamps the commit's, no owner names, modes 0755 and 0644). Uncommitted
# changes are not in it; a line says so when there are some. Needs git and a git checkout.
find_program(GIT git)
if(NOT GIT)
  message(FATAL_ERROR "package_source needs git: the archive holds the files of the last commit")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse --verify -q HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  message(FATAL_ERROR "package_source: ${SOURCE} is not a git checkout with a commit")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE}" status --porcelain --untracked-files=no OUTPUT_VARIABLE changes)
if(changes)
  message(STATUS "package_source: uncommitted changes in ${SOURCE} are not in the archive (commit ${commit})")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE}" -c tar.umask=0022 archive --format=tar.gz "--prefix=${PREFIX}/" -o "${OUTPUT}.part" ${commit}
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "package_source: git archive failed")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
file(SIZE "${OUTPUT}" size)
message(STATUS "package_source: ${OUTPUT} (${size} bytes), the files of commit ${commit}")
