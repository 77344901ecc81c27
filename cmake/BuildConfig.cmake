# Build-time settings of the client. None of the real values is committed: a
# release build passes them as cache variables or through the environment.
function(velumark_setting name default)
  if(DEFINED ENV{${name}} AND NOT DEFINED CACHE{${name}})
    set(${name} "$ENV{${name}}" CACHE STRING "" FORCE)
  else()
    set(${name} "${default}" CACHE STRING "")
  endif()
endfunction()

velumark_setting(VELUMARK_API_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_IMAGE_HOST "http://127.0.0.1:8080/images/")
velumark_setting(VELUMARK_UPLOAD_HOST "http://127.0.0.1:8080/upload")
velumark_setting(VELUMARK_FONT_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_SOUND_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_UPDATE_DOWNLOAD_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_CRASH_REPORT_ENDPOINT "")
velumark_setting(VELUMARK_SIGNING_KEY "")
velumark_setting(VELUMARK_ENGINE_IO_VERSION "4")
