#include "skin_words.h"

namespace tumbel::art {
namespace {

// UTF-8. Preset names and the no-preset word are those of the environment menu in the same
// language, so the display shows what the user picked. Every word must fit its picture in the pixel
// font (preset names 100 pixels, mixer modes 70, repeat words 31 after the symbol, the mute word 34,
// the voice marks 30); the generator refuses one that does not.
constexpr SkinWords kTables[] = {
    {
        "en",
        {"One", "All", "Shuffle"},
        "MUTE",
        "On",
        "Off",
        {"Normal", "Hall", "Pub", "Stadium"},
        {"Generic",    "Padded Cell",    "Room",        "Bathroom",   "Livingroom",  "Stone Room",
         "Auditorium", "Concert Hall",   "Cave",        "Arena",      "Hangar",      "Carpeted Hallway",
         "Hallway",    "Stone Corridor", "Alley",       "Forest",     "City",        "Mountains",
         "Quarry",     "Plain",          "Parking Lot", "Sewer Pipe", "Under Water", "Drugged",
         "Dizzy",      "Psychotic"},
        "None",
    },
    {
        "de",
        {"Eins", "Alle", "Zufall"},
        "STUMM",
        "Ein",
        "Aus",
        {"Normal", "Halle", "Kneipe", "Stadion"},
        {"Allgemein",   "Gummizelle",  "Zimmer",    "Badezimmer",    "Wohnzimmer",   "Steinraum",
         "Hörsaal",     "Konzertsaal", "Höhle",     "Arena",         "Hangar",       "Flur mit Teppich",
         "Flur",        "Steingang",   "Gasse",     "Wald",          "Stadt",        "Gebirge",
         "Steinbruch",  "Ebene",       "Parkplatz", "Abwasserkanal", "Unter Wasser", "Benebelt",
         "Schwindelig", "Psychotisch"},
        "Kein Raumklang",
    },
    {
        "fr",
        {"Un", "Tout", "Aléa"},
        "MUET",
        "Oui",
        "Non",
        {"Normal", "Salle", "Pub", "Stade"},
        {"Générique",  "Cellule capitonnée",
         "Pièce",      "Salle de bains",
         "Salon",      "Salle en pierre",
         "Auditorium", "Salle de concert",
         "Grotte",     "Arène",
         "Hangar",     "Couloir moquetté",
         "Couloir",    "Corridor en pierre",
         "Ruelle",     "Forêt",
         "Ville",      "Montagnes",
         "Carrière",   "Plaine",
         "Parking",    "Égout",
         "Sous l’eau", "Drogué",
         "Vertige",    "Psychotique"},
        "Aucune",
    },
};

} // namespace

const SkinWords* skinWords(std::string_view language)
{
    for (const SkinWords& table : kTables)
        if (table.language == language)
            return &table;
    return nullptr;
}

} // namespace tumbel::art
