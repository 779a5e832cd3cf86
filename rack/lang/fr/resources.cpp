// The French language pack (0x040C): tips, the environment and skin menus and the recording
// Attribute dialog in French.
#include "attribute_ids.h"
#include "language_pack.h"

namespace tumbel::res {
namespace {

using ui::ControlKind;
using ui::menu_flag::ColumnBreak;
using ui::menu_flag::EndPopup;
using ui::menu_flag::Popup;
using ui::menu_flag::Separator;
namespace style = ui::style;

// French puts a no-break space before a colon (U+00A0 in the texts below).
constexpr ui::StringEntry kStrings[] = {
    {61204, "Éteindre"},
    {61205, "Réduire"},
    {61206, "Lecture"},
    {61207, "Pause"},
    {61208, "Arrêt"},
    {61209, "Changer le mode de répétition"},
    {61210, "Muet"},
    {61211, "Suppression de la voix"},
    {61212, "Changer d’ambiance"},
    {61213, "Piste précédente"},
    {61214, "Piste suivante"},
    {61215, "Avance rapide"},
    {61216, "Retour rapide"},
    {61217, "Ouvrir un fichier multimédia"},
    {61218, "Ajouter un fichier à la liste de lecture"},
    {61219, "Retirer le fichier de la liste de lecture"},
    {61220, "Vider la liste de lecture"},
    {61221, "Charger une liste de lecture"},
    {61222, "Sauvegarder la liste de lecture"},
    {61223, "Choisir la source d’enregistrement"},
    {61224, "Sauvegarder l’enregistrement dans un fichier"},
    {61225, "Créer un nouvel enregistrement"},
    {61226, "Enregistrer"},
    {61227, "Arrêter l’enregistrement"},
    {61228, "Écouter l’enregistrement"},
    {61229, "Changer d’apparence"},
    {61230, "Volume"},
    {61231, "Tonalité"},
    {61232, "Barre de défilement de la liste de lecture"},
    {61233, "Barre de position"},
};

// Ids, order and column breaks are those of the German menu, so a choice keeps its id whichever
// pack is loaded; a row added here belongs in both. The typographic apostrophe takes three bytes
// in UTF-8: "Sous l’eau" has 10 characters but 12 bytes, so a byte count is no measure of a text's
// width.
constexpr ui::MenuItemTemplate kEnvironmentMenu[] = {
    {0, "Ambiance", Popup},
    {40002, "Générique"},
    {40003, "Cellule capitonnée"},
    {40004, "Pièce"},
    {40005, "Salle de bains"},
    {40006, "Salon"},
    {40007, "Salle en pierre"},
    {40008, "Auditorium"},
    {40009, "Salle de concert"},
    {40010, "Grotte"},
    {40011, "Arène"},
    {40012, "Hangar"},
    {40013, "Couloir moquetté"},
    {40014, "Couloir"},
    {40015, "Corridor en pierre", ColumnBreak},
    {40016, "Ruelle"},
    {40017, "Forêt"},
    {40018, "Ville"},
    {40019, "Montagnes"},
    {40020, "Carrière"},
    {40021, "Plaine"},
    {40022, "Parking"},
    {40023, "Égout"},
    {40024, "Sous l’eau"},
    {40025, "Drogué"},
    {40026, "Vertige"},
    {40027, "Psychotique"},
    {40028, "Aucune", ColumnBreak},
    {0, "", EndPopup},
};

// The Popup row has to stay first and EndPopup last, since they alone mark where the menu begins
// and ends.
constexpr ui::MenuItemTemplate kSkinMenu[] = {
    {0, "Apparence", Popup},
    {32771, "Apparence de base"},
    {0, "", Separator},
    {0, "", EndPopup},
};

// Wider than the English layout where French words are longer.
constexpr ui::ControlTemplate kAttributeControls[] = {
    {ui::kStaticId, ControlKind::GroupBox, "Fréquence d’échantillonnage", 7, 7, 124, 78},
    {IDC_RATE_11K, ControlKind::RadioButton, "11,025 kHz", 14, 20, 70, 10, style::Group},
    {IDC_RATE_22K, ControlKind::RadioButton, "22,05 kHz", 14, 34, 70, 10},
    {IDC_RATE_44K, ControlKind::RadioButton, "44,1 kHz", 14, 48, 70, 10},
    {IDC_RATE_USER, ControlKind::RadioButton, "Autre\u00a0:", 14, 63, 44, 10},
    {IDC_USER_RATE_EDIT, ControlKind::Edit, "", 60, 62, 40, 12},
    {ui::kStaticId, ControlKind::StaticText, "kHz", 103, 64, 18, 8},
    {ui::kStaticId, ControlKind::GroupBox, "Résolution", 138, 7, 62, 38},
    {IDC_SIZE_8, ControlKind::RadioButton, "8 bits", 145, 19, 50, 10, style::Group},
    {IDC_SIZE_16, ControlKind::RadioButton, "16 bits", 145, 31, 50, 10},
    {ui::kStaticId, ControlKind::GroupBox, "Canaux", 138, 47, 62, 38},
    {IDC_MONO, ControlKind::RadioButton, "Mono", 145, 59, 50, 10, style::Group},
    {IDC_STEREO, ControlKind::RadioButton, "Stéréo", 145, 71, 50, 10},
    {IDC_OK, ControlKind::PushButton, "OK", 46, 93, 50, 14, style::DefaultButton},
    {IDC_CANCEL, ControlKind::PushButton, "Annuler", 107, 93, 50, 14},
};

// The left frame is 124 wide, six more than the German one, which moves the right-hand frames from
// 132 to 138 and the total from 201 to 207: 138 + 62 = 200, plus a margin of 7. The rows are
// placed as in the German dialog, so the height stays 114.
constexpr ui::DialogTemplate kAttributeTemplate{140, "Format d’enregistrement", "MS Sans Serif", 8, 207,
                                                114, kAttributeControls};

} // namespace
} // namespace tumbel::res

// The pack returned holds the address of kAttributeTemplate, which lives in this module, so the
// pointer must not be used after the module is unloaded.
extern "C" __attribute__((visibility("default"))) const tumbel::res::ResourcePack* tumbel_resource_pack()
{
    using namespace tumbel::res;
    // The function stands outside the namespace, and the using directive above also reaches the
    // tables in its unnamed namespace. Because those tables have internal linkage, this instance
    // of languagePack() and its static pack belong to this module alone, even with another
    // language's module loaded in the same process. 0x040C is also what languageIdFromLocale()
    // gives for "fr" and "fr_FR", while "fr_CA" gives 0x0C0C.
    return languagePack<0x040C, kStrings, kEnvironmentMenu, kSkinMenu, kAttributeTemplate>();
}
