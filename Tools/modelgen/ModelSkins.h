#pragma once

// The pictures the models are painted with, shared by the model generator (which maps its
// shapes onto them) and the texture generator (which draws them). Every picture is a grid of
// cells; each part of a model takes one cell, named below. The pictures lie under
// "Art Assets/Textures/TOVMIR/" as <name>.png with <name>NM.png (normal map) and <name>SC.png
// (the specular map).

namespace modelskins {

constexpr int GRID = 4;
// A cell's coordinates keep clear of its edges, so filtering never reads a neighbour.
constexpr float CELL_MARGIN = 0.01f;

struct Cell {
    float u0, v0, u1, v1;
};

constexpr Cell CellAt(int index) {
    const float size = 1.0f / GRID;
    const float u = static_cast<float>(index % GRID) * size;
    const float v = static_cast<float>(index / GRID) * size;
    return {u + CELL_MARGIN, v + CELL_MARGIN, u + size - CELL_MARGIN, v + size - CELL_MARGIN};
}

// What is painted in a cell.
enum class Paint {
    SKIN_FACE,       // a face: skin, eyes, brows and mouth at the front (the cell's middle)
    SKIN,            // bare skin
    HELMET,          // brushed steel with a crest down the middle
    TUNIC,           // blue cloth with a belt near the bottom and a wave emblem at the front
    SLEEVE,          // blue cloth with a cuff
    GLOVE,           // dark leather
    TROUSERS,        // brown cloth
    BOOT,            // dark leather with a sole
    PACK,            // a metal tank with a glowing window
    SHOULDER_PLATE,  // riveted steel
    BANSHEE_SKIN,    // pale, veined grey-blue skin
    BANSHEE_FACE,    // a gaunt face with black eye sockets lit white and a gaping mouth
    BANSHEE_HAIR,    // long strands of white-grey hair
    CLAW,            // horn, dark at the root and pale at the tip
    BOSS_HIDE,       // dark red, scaly hide
    BOSS_FACE,       // the hide with glowing orange eyes and a fanged mouth
    HORN,            // ridged bone
    IRON,            // dark, worn iron with rust
    WEAPON_METAL,    // blued steel with engraved rings
    CRYSTAL,         // a glowing cyan crystal
    WOOD,            // dark wood grain
    FLAME,           // flame, yellow at the bottom to red at the top
    STONE_BLOCK,     // a cut stone block with a carved rune
    GRATE,           // an iron grate over darkness
    ENERGY,          // a swirl of light
    ROCK,            // grey-brown rock
    WET_ROCK,        // dark rock with mineral streaks (stalactites)
    MARBLE,          // white marble
    WATER,           // clear blue water with ripples
    CLAY,            // terracotta with painted bands
    GLAZE,           // glazed green pottery with a wave pattern
    RUBBLE,          // broken masonry
    SPIKE_METAL,     // dark iron plates
    STEEL_SPIKE,     // polished steel
    MEDKIT,          // white case with a red cross
};

struct CellPaint {
    int cell;
    Paint paint;
};

// One picture: its name and what each of its cells holds.
struct Skin {
    const char* name;
    int size;
    CellPaint cells[GRID * GRID];
    int cellCount;
};

// Cells of each picture, by part.
namespace zilpa {
enum : int { FACE, HELMET, TUNIC, SLEEVE, GLOVE, TROUSERS, BOOT, PACK, PLATE, SKIN, CRYSTAL };
}
namespace banshee {
enum : int { BODY, FACE, HAIR, CLAW, LIMB };
}
namespace boss {
enum : int { HIDE, FACE, HORN, IRON, LIMB, CLAW };
}
namespace arms {
enum : int { SLEEVE, GLOVE, METAL, CRYSTAL, GRIP, SKIN };
}
namespace props {
// Every prop's picture uses these cells.
enum : int { MAIN, SECOND, THIRD, FOURTH };
}  // namespace props

constexpr Skin SKINS[] = {
    {"zilpa",
     512,
     {{zilpa::FACE, Paint::SKIN_FACE},
      {zilpa::HELMET, Paint::HELMET},
      {zilpa::TUNIC, Paint::TUNIC},
      {zilpa::SLEEVE, Paint::SLEEVE},
      {zilpa::GLOVE, Paint::GLOVE},
      {zilpa::TROUSERS, Paint::TROUSERS},
      {zilpa::BOOT, Paint::BOOT},
      {zilpa::PACK, Paint::PACK},
      {zilpa::PLATE, Paint::SHOULDER_PLATE},
      {zilpa::SKIN, Paint::SKIN},
      {zilpa::CRYSTAL, Paint::CRYSTAL}},
     11},
    {"banshee",
     512,
     {{banshee::BODY, Paint::BANSHEE_SKIN},
      {banshee::FACE, Paint::BANSHEE_FACE},
      {banshee::HAIR, Paint::BANSHEE_HAIR},
      {banshee::CLAW, Paint::CLAW},
      {banshee::LIMB, Paint::BANSHEE_SKIN}},
     5},
    {"boss",
     512,
     {{boss::HIDE, Paint::BOSS_HIDE},
      {boss::FACE, Paint::BOSS_FACE},
      {boss::HORN, Paint::HORN},
      {boss::IRON, Paint::IRON},
      {boss::LIMB, Paint::BOSS_HIDE},
      {boss::CLAW, Paint::CLAW}},
     6},
    {"arms",
     512,
     {{arms::SLEEVE, Paint::SLEEVE},
      {arms::GLOVE, Paint::GLOVE},
      {arms::METAL, Paint::WEAPON_METAL},
      {arms::CRYSTAL, Paint::CRYSTAL},
      {arms::GRIP, Paint::WOOD},
      {arms::SKIN, Paint::SKIN}},
     6},
    {"crate", 256, {{props::MAIN, Paint::STONE_BLOCK}}, 1},
    {"spawner", 256, {{props::MAIN, Paint::GRATE}, {props::SECOND, Paint::IRON}}, 2},
    {"orb", 256, {{props::MAIN, Paint::ENERGY}}, 1},
    {"torch", 256, {{props::MAIN, Paint::WOOD}, {props::SECOND, Paint::IRON}, {props::THIRD, Paint::FLAME}}, 3},
    {"ceilingrock", 256, {{props::MAIN, Paint::ROCK}}, 1},
    {"stalactite", 256, {{props::MAIN, Paint::WET_ROCK}}, 1},
    {"fountain", 256, {{props::MAIN, Paint::MARBLE}, {props::SECOND, Paint::WATER}, {props::THIRD, Paint::CRYSTAL}}, 3},
    {"vase1", 256, {{props::MAIN, Paint::CLAY}}, 1},
    {"vase2", 256, {{props::MAIN, Paint::GLAZE}}, 1},
    {"debris", 256, {{props::MAIN, Paint::RUBBLE}}, 1},
    {"spikywall", 256, {{props::MAIN, Paint::SPIKE_METAL}, {props::SECOND, Paint::STEEL_SPIKE}}, 2},
    {"healthpack", 256, {{props::MAIN, Paint::MEDKIT}, {props::SECOND, Paint::IRON}}, 2},
    {"boulder", 256, {{props::MAIN, Paint::ROCK}}, 1},
};

}  // namespace modelskins
