# The protections that every release binary carries, for everything built
# here (so the benchmarks' reference programs pay for them as well).
if(MSVC)
    add_compile_options(/GS /guard:cf)
    add_link_options(/guard:cf /DYNAMICBASE /HIGHENTROPYVA /NXCOMPAT)
else()
    add_compile_options(
        -fstack-protector-strong -fcf-protection=full
        -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS)
    if(WIN32)
        # No -fstack-clash-protection: Windows code already probes every
        # page of a large stack frame (__chkstk), and mingw-w64's GCC 12
        # crashes on it (internal compiler error in seh_emit_stackalloc).
        # mingw-w64 takes the stack protector's runtime from libssp.
        add_link_options(-fstack-protector-strong LINKER:--dynamicbase,--high-entropy-va,--nxcompat)
    else()
        add_compile_options(-fstack-clash-protection)
        add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack,-z,separate-code)
    endif()
endif()
