# The line-icon font every screen draws its icons with, put in .cache/ by scripts/setup.sh. Without it a build
# draws boxes where the icons go, so configuring stops and says how to get it, unless a build without icons is
# asked for (TALVIK_ICON_FONT_OPTIONAL).
set(TALVIK_ICON_FONT "${CMAKE_SOURCE_DIR}/.cache/lucide-static/lucide.ttf" CACHE FILEPATH
    "The line-icon font (lucide-static, fetched by scripts/setup.sh)")
option(TALVIK_ICON_FONT_OPTIONAL "Build on without the icon font when it is missing (icons show as boxes)" OFF)

# Sets <found> to TRUE when <font> is a non-empty file; otherwise stops the configure step, or with <optional>
# warns and sets it to FALSE.
function(talvik_check_icon_font font optional found)
  set(${found} FALSE PARENT_SCOPE)
  set(problem "missing")
  if(EXISTS "${font}" AND NOT IS_DIRECTORY "${font}")
    file(SIZE "${font}" size)
    if(size GREATER 0)
      set(${found} TRUE PARENT_SCOPE)
      return()
    endif()
    set(problem "empty")
  endif()
  set(text "Icon font ${problem}: ${font}\n"
           "A build without it shows boxes instead of icons. Run ./scripts/setup.sh (it fetches the pinned "
           "lucide-static font into .cache/) and configure again, or configure with "
           "-DTALVIK_ICON_FONT_OPTIONAL=ON to build without icons.")
  string(CONCAT text ${text})
  if(optional)
    message(WARNING "${text}")
  else()
    message(FATAL_ERROR "${text}")
  endif()
endfunction()
