# Debian's hardening flags (what dpkg-buildflags gives with hardening=+all) for every build
# but the sanitizer, fuzz and debug ones: the release, the package and the tests run the same
# code. -D_FORTIFY_SOURCE needs an optimised build and fights the sanitizers' own checks.
option(MIRELUNE_HARDEN "Build with Debian's hardening flags (fortify, stack protector, relro, now, PIE)" ON)

if(MIRELUNE_HARDEN AND NOT MIRELUNE_SANITIZE AND NOT MIRELUNE_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  # Only the hardening part of dpkg-buildflags: optimisation, debug information and path
  # maps stay the build type's. The fixed list stands in where dpkg is absent.
  set(harden_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(harden_link -Wl,-z,relro -Wl,-z,now)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    set(from_dpkg "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                "${DPKG_BUILDFLAGS}" --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
      if(rc EQUAL 0)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(APPEND from_dpkg ${flags})
      endif()
    endforeach()
    list(FILTER from_dpkg INCLUDE REGEX
      "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security)")
    if(from_dpkg)
      set(harden_compile ${from_dpkg})
    endif()
  endif()
  add_compile_options(-U_FORTIFY_SOURCE ${harden_compile})
  add_link_options(${harden_link})
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
