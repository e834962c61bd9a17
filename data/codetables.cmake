# Encoding tables of the data directory. CodeTrans.model, the encoding detector's model, is trained
# on the corpus in ../shared/data, with WordNet's English glosses mixed in where installed, by
# tools/codetrans_model (which needs the unzip and opencc programs); the configure step stops when
# any of them is missing.
set(CODETRANS_CORPUS ${SHARED_DATA_DIR}/pfr1998/199801.zip)
find_program(OPENCC_PROGRAM opencc)
find_program(UNZIP_PROGRAM unzip)
if(NOT EXISTS ${CODETRANS_CORPUS} OR NOT OPENCC_PROGRAM OR NOT UNZIP_PROGRAM)
  message(FATAL_ERROR "Corpus ${CODETRANS_CORPUS}, unzip or opencc missing (scripts/install-deps.sh installs "
                      "the programs; -DSHARED_DATA_DIR names the open data): CodeTrans.model cannot be built")
endif()
add_custom_command(OUTPUT ${DATA_OUT}/CodeTrans.model
  COMMAND ${MKDIRS}
  COMMAND ${CMAKE_COMMAND} -E chdir ${DATA_WORK}
          $<TARGET_FILE:codetrans_model> ${CODETRANS_CORPUS} ${DATA_OUT}/CodeTrans.model --wordnet ${WORDNET_DIR}
  DEPENDS codetrans_model ${CODETRANS_CORPUS}
  COMMENT "Training the encoding detector's model")
list(APPEND DATA_FILES ${DATA_OUT}/CodeTrans.model)

# The code translator's tables (tools/codetable_data, from iconv).
set(CODETABLE_FILES "")
foreach(set GBK GBKA BIG5 UTF8)
  list(APPEND CODETABLE_FILES ${DATA_OUT}/${set}.pdat ${DATA_OUT}/${set}.wordlist)
endforeach()
foreach(map UTF2GBKA GBKA2UTF UTF2GBK GBK2UTF GBKA2GBK GBK2GBKA BIG2GBK GBK2BIG)
  list(APPEND CODETABLE_FILES ${DATA_OUT}/${map}.map)
endforeach()
add_custom_command(OUTPUT ${CODETABLE_FILES}
  COMMAND ${MKDIRS}
  COMMAND ${CMAKE_COMMAND} -E chdir ${DATA_WORK} $<TARGET_FILE:codetable_data> ${DATA_OUT}
  DEPENDS codetable_data
  COMMENT "Building the code translator's tables")
list(APPEND DATA_FILES ${CODETABLE_FILES})
