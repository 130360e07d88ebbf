#pragma once
// The one palette of the game: every generated image draws from these colours (0xRRGGBBAA).
// Ramps run dark to light so shading is a step along a ramp, never a new hue.
#include <cstdint>

namespace assetgen {

constexpr uint32_t kClear = 0x00000000;

// Neutrals: outlines, stone, metal, smoke.
constexpr uint32_t kInk = 0x0d0b14ff;    // outline, darkest shadow
constexpr uint32_t kNight = 0x1c1a26ff;  // deep shadow
constexpr uint32_t kSlate = 0x2e2c3bff;  // dark stone, gun metal shadow
constexpr uint32_t kIron = 0x46455aff;   // gun metal
constexpr uint32_t kSteel = 0x67687eff;  // lit metal
constexpr uint32_t kAsh = 0x9295a6ff;    // pale stone, highlights on metal
constexpr uint32_t kBone = 0xc9c6c0ff;   // bone, teeth, paper
constexpr uint32_t kWhite = 0xf2efe6ff;  // sparkles, glints

// Earth: wood, leather, dirt.
constexpr uint32_t kUmber = 0x2b1d1cff;    // dark wood
constexpr uint32_t kBark = 0x4a2f27ff;     // wood
constexpr uint32_t kLeather = 0x6e4632ff;  // leather, stocks
constexpr uint32_t kTan = 0x9c6b48ff;      // lit wood
constexpr uint32_t kSand = 0xc99c6bff;     // light wood, dust

// Skin (the living soldier).
constexpr uint32_t kSkinDark = 0x8a5a44ff;
constexpr uint32_t kSkin = 0xc08a68ff;
constexpr uint32_t kSkinLight = 0xe0b391ff;

// Soldier fatigues: olive ramp.
constexpr uint32_t kOliveDark = 0x2c3320ff;
constexpr uint32_t kOlive = 0x4b5632ff;
constexpr uint32_t kOliveLight = 0x6f7b48ff;
constexpr uint32_t kKhaki = 0x9aa067ff;

// Rotten flesh: the zombies' skin.
constexpr uint32_t kRotDark = 0x3a4a34ff;
constexpr uint32_t kRot = 0x5f7652ff;
constexpr uint32_t kRotLight = 0x8aa170ff;
constexpr uint32_t kRotPale = 0xb3c195ff;

// Zombie uniforms: a faded field grey.
constexpr uint32_t kFieldDark = 0x2f3539ff;
constexpr uint32_t kField = 0x4b555aff;
constexpr uint32_t kFieldLight = 0x6d797cff;

// Blood and danger.
constexpr uint32_t kBloodDark = 0x3d0d14ff;
constexpr uint32_t kBlood = 0x6e1421ff;
constexpr uint32_t kRed = 0xa8222eff;
constexpr uint32_t kScarlet = 0xdb3f3fff;
constexpr uint32_t kPink = 0xf28a7fff;

// Fire, muzzle flash, brass, gold.
constexpr uint32_t kRust = 0x8a3b1eff;
constexpr uint32_t kOrange = 0xd8702bff;
constexpr uint32_t kAmber = 0xeaa73cff;
constexpr uint32_t kGold = 0xf5d36bff;
constexpr uint32_t kCream = 0xfff2bcff;

// The pickup glow: every dropped item carries it.
constexpr uint32_t kGlowDark = 0x1f5a34ff;
constexpr uint32_t kGlow = 0x2fa352ff;
constexpr uint32_t kGlowLight = 0x6ae07aff;
constexpr uint32_t kGlowPale = 0xc0ffb0ff;

// Cold light: the moon, magic, shields.
constexpr uint32_t kDeepBlue = 0x1b2a4aff;
constexpr uint32_t kBlue = 0x2f5a8fff;
constexpr uint32_t kSky = 0x5a9bd1ff;
constexpr uint32_t kIce = 0xa6dcf0ff;

// Strange light: mystery, the boss's eyes.
constexpr uint32_t kPurpleDark = 0x2e1a47ff;
constexpr uint32_t kPurple = 0x5b3394ff;
constexpr uint32_t kViolet = 0x9263d6ff;
constexpr uint32_t kLilac = 0xc8a6f2ff;

// Every colour above, for tools that need to look a colour up or index a GIF.
constexpr uint32_t kPalette[] = {
    kInk,   kNight,     kSlate,     kIron,       kSteel,      kAsh,        kBone,
    kWhite, kUmber,     kBark,      kLeather,    kTan,        kSand,       kSkinDark,
    kSkin,  kSkinLight, kOliveDark, kOlive,      kOliveLight, kKhaki,      kRotDark,
    kRot,   kRotLight,  kRotPale,   kFieldDark,  kField,      kFieldLight, kBloodDark,
    kBlood, kRed,       kScarlet,   kPink,       kRust,       kOrange,     kAmber,
    kGold,  kCream,     kGlowDark,  kGlow,       kGlowLight,  kGlowPale,   kDeepBlue,
    kBlue,  kSky,       kIce,       kPurpleDark, kPurple,     kViolet,     kLilac,
};

}  // namespace assetgen
