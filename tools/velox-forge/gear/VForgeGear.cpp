// The gear family of the "models" run: the player's ship and cockpit frames,
// guns, launch tubes and rockets, the fifteen bonus capsules, the force
// fields, the radar and its blips, the drifting rocks and the fire balls.
// Seeds and colours come from data/forge/gear.txt; the descriptors naming
// these files are hand-written text in data/Velox/Objects.
#include "gear/VForgeGear.h"
#include "VForge.h"
#include "gear/VForgeGearArt.h"
#include "gear/VForgeGearModels.h"
#include "kit/VForgeParams.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace gear;

// The two strings differ in one row, kind 3: gear_bonus_field.tga takes its colour from
// capsule_field1. Textures joins them to their prefixes.
struct CapsuleKind {
    const char* name; // file stem after "bonus_"
    const char* key;  // colour key in gear.txt
};

// Kinds 0..14 in the bonus manager's order; the emblem follows the index.
const CapsuleKind kCapsules[] = {
    {"timedown", "timedown"}, {"timeup", "timeup"},       {"repair", "repair"},
    {"field", "field1"},      {"field2", "field2"},       {"field3", "field3"},
    {"laser1", "laser1"},     {"laser2", "laser2"},       {"rocket1", "rocket1"},
    {"rocket2", "rocket2"},   {"rate", "rate"},           {"lifeup", "lifeup"},
    {"lifedown", "lifedown"}, {"targeting", "targeting"}, {"forceup", "forceup"},
};

// The built-in seed travels with the key as the table's fallback, so each caller carries its own
// default.
std::uint32_t Seed(const CVParamTable& p, const std::string& key, int fallback) {
    return static_cast<std::uint32_t>(p.number(key, fallback));
}

// The fallback is written as text, in the form ParseColor reads, so table entries and built-in
// colours take the same path.
CVColor Colour(const CVParamTable& p, const std::string& key, const char* fallback) {
    return ParseColor(p.text(key, fallback));
}

// The last argument is a fixed 1, so the alpha of the parsed colour is dropped and the blips are
// built from an opaque word.
std::uint32_t Word(const CVColor& c) {
    return Argb(c.r, c.g, c.b, 1);
}

// Painted metal: gear_FILE.tga from KEY_seed, KEY_base and KEY_accent.
struct PanelKind {
    const char* file;
    // Stem of the parameter names. It need not equal the file: gun_beam reads beam_seed, beam_base
    // and beam_accent.
    const char* key;
    int size;
    int seed;
    const char* base;
    const char* accent;
    // Passed straight to PanelTexture; unlike the seed and the colours it has no entry in the
    // parameter table.
    float wear;
};

// PlayerShipLook looks up the "hull" row by its file and uses it without a further test, so that
// row has to stay.
const PanelKind kPanels[] = {
    {"hull", "hull", 512, 1207, "#7a8898", "#e07a22", 0.5f},
    {"cockpit", "cockpit", 512, 77, "#2e333a", "#c89a2a", 0.7f},
    {"gun", "gun", 256, 415, "#4a4f57", "#e8c020", 0.6f},
    {"gun_beam", "beam", 256, 416, "#8a96b0", "#3aa0ff", 0.4f},
    {"launcher", "launcher", 256, 501, "#5c6448", "#f0f0f0", 0.6f},
    {"launcher2", "launcher2", 256, 502, "#3a3436", "#d0302a", 0.5f},
    {"rocket", "rocket", 128, 611, "#d8d8d4", "#c82020", 0.3f},
    {"rocket2", "rocket2", 128, 612, "#d8b020", "#202020", 0.3f},
};

// Energy films: gear_FILE.tga from KEY_seed, KEY_colour and KEY_colour2.
struct EnergyKind {
    const char* file;
    // Differs from the file in two rows: canopy_field reads film_* and ship_field reads bubble_*.
    const char* key;
    int size;
    int seed;
    // Becomes the pattern argument of EnergyTexture: 0 and 3 draw hexagons, 1 the lattice, 2 the
    // wavy rings.
    int style;
    const char* colour;
    const char* colour2;
};

const EnergyKind kEnergies[] = {
    {"damage", "damage", 128, 9, 0, "#ff4020", "#ffc040"},
    {"canopy_field", "film", 256, 10, 3, "#40c0ff", "#a0f0ff"},
    {"ship_field", "bubble", 256, 11, 0, "#3090ff", "#b0e8ff"},
    {"field1", "field1", 256, 21, 0, "#20d0ff", "#80ffff"},
    {"field2", "field2", 256, 22, 1, "#40ff60", "#ffe040"},
    {"field3", "field3", 256, 23, 2, "#b040ff", "#ffc040"},
    {"force", "force", 256, 24, 3, "#6080ff", "#ffffff"},
    {"splash", "splash", 256, 31, 2, "#60d0ff", "#ffffff"},
};

// Shared by Textures and PlayerShipLook, so the saved hull texture and the one in the look come
// from the same keys and defaults.
CVImage Panel(const CVParamTable& p, const PanelKind& k) {
    const std::string key = k.key;
    return PanelTexture(k.size, Seed(p, key + "_seed", k.seed), Colour(p, key + "_base", k.base),
                        Colour(p, key + "_accent", k.accent), k.wear);
}

// Kept apart for the same reason as Panel: both the texture run and PlayerShipLook need the same
// canopy.
CVImage Canopy(const CVParamTable& p) {
    return GlassTexture(128, Colour(p, "canopy_tint", "#1c3850"));
}

bool Textures(const std::string& out, const CVParamTable& p) {
    bool ok = true;
    auto save = [&](const std::string& name, const CVImage& image) {
        // The call stands left of && so that it runs even when ok is already false. Swapped round,
        // one failed save would skip all the later textures.
        ok = SaveTexture(out, name, image) && ok;
    };
    for (const PanelKind& k : kPanels)
        save(std::string("gear_") + k.file + ".tga", Panel(p, k));
    for (const EnergyKind& k : kEnergies) {
        const std::string key = k.key;
        save(std::string("gear_") + k.file + ".tga",
             EnergyTexture(k.size, Seed(p, key + "_seed", k.seed), k.style,
                           Colour(p, key + "_colour", k.colour),
                           Colour(p, key + "_colour2", k.colour2)));
    }
    save("gear_canopy.tga", Canopy(p));
    save("gear_glow.tga", GlowTexture(128));
    save("gear_radar.tga", RadarTexture(256, Colour(p, "radar_colour", "#30ff90")));
    // Reads the same key as the disc above, so the sweep and the radar change colour together.
    save("gear_sweep.tga", SweepTexture(256, 32, Colour(p, "radar_colour", "#30ff90")));
    save("gear_rock.tga",
         RockTexture(256, Seed(p, "rock_seed", 808), Colour(p, "rock_light", "#8a7f72"),
                     Colour(p, "rock_dark", "#2e2925")));
    save("gear_lava.tga", LavaTexture(256, Seed(p, "lava_seed", 809)));
    save("gear_fire1.tga",
         FireTexture(256, Seed(p, "fire1_seed", 901), Colour(p, "fire1_hot", "#fff4c0"),
                     Colour(p, "fire1_mid", "#ff8a20"), Colour(p, "fire1_cool", "#801000")));
    save("gear_fire2.tga",
         FireTexture(256, Seed(p, "fire2_seed", 902), Colour(p, "fire2_hot", "#ffe0a0"),
                     Colour(p, "fire2_mid", "#e05010"), Colour(p, "fire2_cool", "#401008")));
    save("gear_fire3.tga",
         FireTexture(256, Seed(p, "fire3_seed", 903), Colour(p, "fire3_hot", "#e8f0ff"),
                     Colour(p, "fire3_mid", "#ff9040"), Colour(p, "fire3_cool", "#501000")));
    CVColor body = Colour(p, "capsule_body", "#c8ccd2");
    // The count must match the rows of kCapsules, since kind indexes that table. It also selects
    // the emblem and shifts the seed.
    for (int kind = 0; kind < 15; ++kind) {
        const CapsuleKind& k = kCapsules[kind];
        // One seed entry serves the whole set: with the default 3301, kind 4 uses 3305, so each
        // capsule gets different plating.
        save(std::string("gear_bonus_") + k.name + ".tga",
             CapsuleTexture(kind, Seed(p, "capsule_seed", 3301) + static_cast<std::uint32_t>(kind),
                            Colour(p, std::string("capsule_") + k.key, "#ffffff"), body));
    }
    return ok;
}

bool Meshes(const std::string& out, const CVParamTable& p) {
    bool ok = true;
    // The parts are taken by value because the lambda recolours the shield vertices before it
    // saves them.
    auto save = [&](const std::string& file, Parts parts) {
        // Shield parts carry a fade material that the game drives; until it
        // does (alpha animation off) the vertex colours show, so they are
        // black: an additive part in black adds nothing.
        for (CVMeshPartData& part : parts)
            if (part.name == "shield")
                for (CVVertex& v : part.vertices)
                    v.diffuse = 0xFF000000u;
        // As in Textures, the save comes first so that one failure does not stop the remaining
        // models.
        ok = SaveMesh(out, file, parts) && ok;
    };
    save("player_hull.a3d", PlayerShip(1));
    save("hud.a3d", CockpitFrame());
    save("hud_sh.a3d", CockpitShield());
    save("hud2.a3d", ChaseFrame());
    save("hud2_sh.a3d", ChaseShield());
    save("gun.a3d", BoltGun());
    save("gun_sh.a3d", GunShield(1.2f, 0.14f));
    save("gun_beam.a3d", BeamGun());
    save("gun_sh_beam.a3d", GunShield(1.2f, 0.15f));
    save("gun_rocket.a3d", RocketTube(false));
    save("gun_rocket2.a3d", RocketTube(true));
    save("gun_sh_rocket.a3d", GunShield(1.0f, 0.17f));
    save("gun_sh_rocket2.a3d", GunShield(1.0f, 0.17f));
    save("rocket.a3d", PlayerRocket(false));
    save("rocket2.a3d", PlayerRocket(true));
    save("bonus.a3d", Capsule());
    // The argument counts from 0 while the file names start at an unnumbered first, so forcefield3
    // is built with 2.
    save("forcefield.a3d", ForceField(0));
    save("forcefield2.a3d", ForceField(1));
    save("forcefield3.a3d", ForceField(2));
    save("force.a3d", PermanentField());
    save("map.a3d", RadarDisc());
    save("fighter_map.a3d", Blip(Word(Colour(p, "blip_fighter", "#ff4040"))));
    save("bonus_map.a3d", Blip(Word(Colour(p, "blip_bonus", "#ffe040"))));
    save("destroyer_map.a3d", Blip(Word(Colour(p, "blip_destroyer", "#ff9020"))));
    save("flagship_map.a3d", Blip(Word(Colour(p, "blip_flagship", "#ff40ff"))));
    save("stone.a3d", Stone(Seed(p, "stone_seed", 4242), false));
    save("stone_fire.a3d", Stone(Seed(p, "stone_fire_seed", 4343), true));
    save("fire6.a3d", FireBall(Seed(p, "fire6_seed", 61), 4));
    // The double underscore is right: the file stem is "fire6_" and "_seed" follows it.
    save("fire6_.a3d", FireBall(Seed(p, "fire6__seed", 62), 8));
    save("fire7.a3d", FireBall(Seed(p, "fire7_seed", 71), 20));
    save("fire_reverse.a3d", Splash());
    return ok;
}

} // namespace

// A parameter file that fails to load ends the run before anything is written.
bool ForgeGear(const CVForgePaths& paths) {
    CVParamTable params;
    if (!params.load(paths.input + "/gear.txt"))
        return false;
    bool ok = Textures(paths.output, params);
    // Meshes is called first in the expression, so the models are still written when a texture
    // failed; the result is true only if both succeeded.
    ok = Meshes(paths.output, params) && ok;
    return ok;
}

// On a failed load the caller's vector is left as it was; after a successful load its old contents
// are replaced.
bool PlayerShipLook(const std::string& input, std::vector<CVLookPart>& look) {
    CVParamTable params;
    if (!params.load(input + "/gear.txt"))
        return false;
    look.clear();
    // Comparing with a std::string compares the characters; two const char pointers would compare
    // addresses.
    const PanelKind* hull =
        std::find_if(std::begin(kPanels), std::end(kPanels),
                     [](const PanelKind& k) { return k.file == std::string("hull"); });
    // The same call that Meshes saves as player_hull.a3d. Parts with other names are passed over,
    // and only the glow is marked additive.
    for (CVMeshPartData& part : PlayerShip(1)) {
        if (part.name == "hull")
            look.push_back({part, Panel(params, *hull), false});
        else if (part.name == "canopy")
            look.push_back({part, Canopy(params), false});
        else if (part.name == "glow")
            look.push_back({part, GlowTexture(128), true});
    }
    // A missing or doubled part makes the count differ from three and the result false, though the
    // parts found stay in look.
    return look.size() == 3;
}
