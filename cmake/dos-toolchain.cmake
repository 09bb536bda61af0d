# Real-mode DOS target: the installed g++ in 16-bit mode, freestanding, no
# runtime library, linked by GNU ld into the fixed image layout.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(DOS_FLAGS "-m16 -march=i386 -mregparm=3 -malign-data=abi -mpreferred-stack-boundary=2 -fomit-frame-pointer -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-common -freg-struct-return -fno-builtin-printf -mno-sse -mno-mmx -ffunction-sections -fdata-sections -flto")
set(CMAKE_CXX_FLAGS_INIT "${DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_RELEASE "" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_MINSIZEREL "" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -flto -Os -nostdlib -nostartfiles -static -Wl,--no-dynamic-linker -Wl,--build-id=none -Wl,--gc-sections")
set(SELFPIC_DOS ON)
