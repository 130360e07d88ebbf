# The warnings every build of the game's own code shows (GCC and clang), and -Werror for CI.
#
# Kept: the ones that point at real faults in this code (a member shadowed by a parameter, a
# cast that hides a const or a narrowing, a base class deleted through a pointer without a
# virtual destructor, an override that hides an overload, a case that falls through). Left
# out: -Wconversion and -Wsign-conversion (about 500 places, nearly all int/float/double in the
# geometry and pixel code, where the truncation is meant), -Wdouble-promotion and -Wuseless-cast
# (harmless, and the casts -Wuseless-cast names are needed on other platforms' typedefs), and
# -Wnull-dereference (reports only inside libstdc++ and Boost.Asio once inlined, and changes
# with the optimisation level).
#
# -DMIRELUNE_WERROR=ON turns every warning into an error. CI sets it (scripts/bootstrap passes
# MIRELUNE_WERROR from the environment); a developer's build keeps going past a warning that a
# newer compiler adds.
option(MIRELUNE_WERROR "Fail the build on any compiler warning (CI)" OFF)

set(MIRELUNE_WARNINGS
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
  -Wcast-qual -Wformat=2 -Wimplicit-fallthrough -Wsuggest-override)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND MIRELUNE_WARNINGS -Wduplicated-cond -Wduplicated-branches -Wlogical-op
    -Wmissing-declarations)
endif()
if(MIRELUNE_WERROR)
  list(APPEND MIRELUNE_WARNINGS -Werror)
endif()
# C++ only: the flags above are C++ flags, and no C of our own is compiled.
foreach(flag ${MIRELUNE_WARNINGS})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
