# kelvaro_program_command(<variable> <target>)
# Sets <variable> to the file that starts the program <target> of this build,
# for the tests' scripts and for tests that start a program of their own: the
# program itself, or in a cross build a small script beside it that runs it
# through CMAKE_CROSSCOMPILING_EMULATOR (qemu-user). Such a script also lets a
# program that runs under qemu start another one: without a binfmt handler the
# kernel would refuse the foreign program itself, but runs the script.
function(kelvaro_program_command variable target)
    if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${variable} $<TARGET_FILE:${target}> PARENT_SCOPE)
        return()
    endif()
    set(emulator "")
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
        string(APPEND emulator "'${word}' ")
    endforeach()
    set(script ${CMAKE_BINARY_DIR}/emulated/${target})
    set(${variable} ${script} PARENT_SCOPE)
    get_property(written GLOBAL PROPERTY kelvaro_emulated_${target})
    if(written)
        return()
    endif()
    set_property(GLOBAL PROPERTY kelvaro_emulated_${target} TRUE)
    file(GENERATE OUTPUT ${script}
        CONTENT "#!/bin/sh\n# ${target}, built for ${CMAKE_SYSTEM_PROCESSOR}, run by qemu-user.\nexec ${emulator}'$<TARGET_FILE:${target}>' \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
endfunction()
