# Writes PAGE to OUT with its own style sheets and scripts in it: each
# <link rel="stylesheet" href="NAME"> and <script src="NAME"></script> of
# the page whose NAME is the file name of one of FILES becomes a <style> or
# a <script> holding that file's text. Such a page needs no request before
# its scripts run (in a fresh browser each request costs tens of
# milliseconds before its first byte). Run by web/CMakeLists.txt after each
# link of the window's module:
#   cmake -DPAGE=in.html -DOUT=out.html -DFILES=a.css;b.js -P inline_page.cmake
file(READ ${PAGE} page)
foreach(file ${FILES})
    get_filename_component(name ${file} NAME)
    file(READ ${file} text)
    string(TOLOWER "${text}" lower)
    if(name MATCHES "\\.css$")
        set(tag "<link rel=\"stylesheet\" href=\"${name}\">")
        set(open "<style>\n")
        set(close "</style>")
        set(unsafe "</style")
    else()
        set(tag "<script src=\"${name}\"></script>")
        set(open "<script>\n")
        set(close "</script>")
        set(unsafe "</script;<!--")
    endif()
    # A text that would end its element early, or (in a script) switch the
    # parser's state, cannot stand in the page as it is.
    foreach(end ${unsafe})
        string(FIND "${lower}" "${end}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${file} holds \"${end}\": it cannot be put into ${PAGE}")
        endif()
    endforeach()
    string(FIND "${page}" "${tag}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PAGE} has no ${tag}")
    endif()
    string(REPLACE "${tag}" "${open}${text}${close}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
