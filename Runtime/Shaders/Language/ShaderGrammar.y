%{
// The shader-language grammar: LALR(1), no error recovery. Lists are left-recursive so
// only nesting deepens the parser stack.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderGrammar.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/Language/ShaderTags.h"

using namespace Quorvel;
%}

%code requires {
#include "Runtime/Shaders/Language/ShaderSemanticValue.h"
}

%code {
#define YYSTYPE_IS_TRIVIAL 1
#define SHADERYYSTYPE_IS_TRIVIAL 1

int shaderyylex();
static void shaderyyerror(const char* message);

namespace
{
ParserShader* s_Shader = nullptr;
std::deque<ParserPassState*> s_PassStates;
// The program blocks of the pass being parsed, by stage.
ParserSubProgramList* s_Programs[kShaderStageCount] = {};
ParserSubProgramList* s_ProgramBlock = nullptr;
// Null while the items of a sub-program for another renderer are read.
ParserSubProgram* s_SubProgram = nullptr;
std::vector<ParserTextureStage> s_Stages;
ParserTextureStage s_Stage;
ParserGrabPass* s_GrabPass = nullptr;
ParserChannelBindings s_Bindings;
// -1: the current device's.
int s_RendererType = -1;

void ClearProgramSlots()
{
    for (ParserSubProgramList*& list : s_Programs)
    {
        DeleteSubProgramList(list);
        list = nullptr;
    }
}

// Numbers become counts and indices by truncation, saturating outside the int range.
int ToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

std::string TakeText(char* text)
{
    std::string result(text);
    FreeTokenText(text);
    return result;
}

std::string ToUpper(std::string text)
{
    for (char& c : text)
        c = char(toupper((unsigned char)c));
    return text;
}

ParserBoundValue Literal(float value)
{
    return ParserBoundValue{value, -1};
}

ParserBoundValue Reference(char* name)
{
    ParserBoundValue bound = {0.0f, FastPropertyName::FindOrInit(name)};
    FreeTokenText(name);
    return bound;
}

BoundFloat ToBound(const ParserBoundValue& v)
{
    return BoundFloat(v.value, v.property);
}

BoundVector ToBoundVector(const ParserBoundVectorValue& v)
{
    BoundVector result;
    for (int i = 0; i < 4; ++i)
        result.components[i] = ToBound(v.components[i]);
    result.vectorProperty = v.vectorProperty;
    return result;
}

ParserBoundVectorValue LiteralVector(ParserBoundValue x, ParserBoundValue y, ParserBoundValue z, ParserBoundValue w)
{
    ParserBoundVectorValue v;
    v.components[0] = x;
    v.components[1] = y;
    v.components[2] = z;
    v.components[3] = w;
    v.vectorProperty = -1;
    return v;
}

void AddMessage(const std::string& message, bool warning)
{
    if (ShaderErrors* errors = ShaderScanner::GetErrors())
        errors->Add(message, ShaderScanner::GetLine(), warning);
}

void SetStencil(int index, const ParserBoundValue& value)
{
    CurrentPassState().stencil[index] = ToBound(value);
}

// Material, Fog and Stencil change a copy and hand back only their own fields.
void PopMaterialState()
{
    ParserPassState inner = CurrentPassState();
    PopPassState();
    ParserPassState& outer = CurrentPassState();
    outer.ambient = inner.ambient;
    outer.diffuse = inner.diffuse;
    outer.specular = inner.specular;
    outer.emission = inner.emission;
    outer.shininess = inner.shininess;
}

void PopFogState()
{
    ParserPassState inner = CurrentPassState();
    PopPassState();
    ParserPassState& outer = CurrentPassState();
    outer.fogColor = inner.fogColor;
    outer.fogMode = inner.fogMode;
    outer.fogDensity = inner.fogDensity;
    outer.fogStart = inner.fogStart;
    outer.fogEnd = inner.fogEnd;
}

void PopStencilState()
{
    ParserPassState inner = CurrentPassState();
    PopPassState();
    ParserPassState& outer = CurrentPassState();
    for (int i = 0; i < 12; ++i)
        outer.stencil[i] = inner.stencil[i];
    outer.stencilRef = inner.stencilRef;
    outer.stencilReadMask = inner.stencilReadMask;
    outer.stencilWriteMask = inner.stencilWriteMask;
}

int StageFromName(const std::string& name)
{
    static const char* const kStages[] = {"vp", "fp", "gp", "hp", "dp"};
    for (int i = 0; i < 5; ++i)
    {
        if (name == kStages[i])
            return i + 1;
    }
    return 0;
}

void EndProgramBlock(char* nameText)
{
    std::string name = TakeText(nameText);
    ParserSubProgramList* list = s_ProgramBlock;
    s_ProgramBlock = nullptr;
    int stage = StageFromName(name);
    if (stage == 0)
    {
        AddMessage("Shader program had errors", false);
        DeleteSubProgramList(list);
        return;
    }
    if (s_Programs[stage])
    {
        AddMessage(Format("Shader program of type '%s' already exists", name.c_str()), false);
        DeleteSubProgramList(s_Programs[stage]);
    }
    s_Programs[stage] = list;
}

void BeginSubProgram(char* renderers)
{
    int renderer = s_RendererType != -1 ? s_RendererType : IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    bool skip = renderers && RendererNotListed(renderer, renderers);
    FreeTokenText(renderers);
    s_SubProgram = skip ? nullptr : new ParserSubProgram();
}

void EndSubProgram()
{
    if (s_SubProgram)
        s_ProgramBlock->push_back(s_SubProgram);
    s_SubProgram = nullptr;
}

void AddVector(float index, char* name, int dimension, int type)
{
    std::string text = TakeText(name);
    if (s_SubProgram)
        s_SubProgram->AddVectorParam(text, ToInt(index), dimension, type);
}

void AddMatrix(float index, char* name, int rows, int type)
{
    std::string text = TakeText(name);
    if (s_SubProgram)
        s_SubProgram->AddMatrixParam(text, ToInt(index), rows, type);
}

void AddTexture(int index, char* name, int dimension, int sampler)
{
    std::string text = TakeText(name);
    if (s_SubProgram)
        s_SubProgram->AddTextureParam(text, index, sampler, dimension);
}

uint32_t Combiner(int scale, int a, int op, int b)
{
    return (uint32_t(scale) << 24) | (uint32_t(a) << 16) | (uint32_t(op) << 8) | uint32_t(b);
}

uint32_t TripleCombiner(int scale, int a, int b, int c)
{
    return (uint32_t(scale) << 24) | (uint32_t(a) << 16) | (uint32_t(b) << 8) | uint32_t(c) | 0xA000u;
}

void RemovedCombiner(const char* form)
{
    AddMessage(Format("Support for SetTexture combiner %s has been removed", form), true);
}

void TextureMatrix(char* nameText, bool* usesLightmapMatrix)
{
    std::string name = TakeText(nameText);
    if (usesLightmapMatrix && name == "zolva_LightmapMatrix")
        *usesLightmapMatrix = true;
    else
        AddMessage(Format("Fixed function texture matrix '%s' used; they don't do anything now", name.c_str()), true);
}

void MergeTags(ShaderTagMap& target, ShaderTagMap* tags)
{
    for (const ShaderTagMap::value_type& pair : *tags)
        target[pair.first] = pair.second;
    delete tags;
}

void AddPropertyVector(std::vector<std::string>* attributes, char* name, char* description, ParserPropertyKind kind,
                       const ParserFloat4& value)
{
    s_Shader->AddProperty(TakeText(name), TakeText(description), *attributes, kind, value.v);
    delete attributes;
}
}
}

%define api.prefix {shaderyy}
%define api.value.type {ShaderSemanticValue}
%define parse.error simple

%token T_PROPERTIES T_RANGE T_BINDCHANNELS T_TAGS T_LOD T_SHADER T_SUBSHADER T_CATEGORY T_FALLBACK
%token T_DEPENDENCY T_CUSTOMEDITOR T_SEPARATESPECULAR T_OFFSET T_NAME T_ZWRITE T_ALPHATOMASK T_CULL
%token T_MATERIAL T_AMBIENT T_DIFFUSE T_SPECULAR T_EMISSION T_SHININESS T_COLOR T_LIGHTING T_PROGRAM
%token T_SUBPROGRAM T_GPUPROGRAMID T_BIND T_ON T_OFF T_ZTEST T_ALPHATEST T_FOG T_STENCIL T_COLORMASK
%token T_COLORMATERIAL T_BLEND T_BLENDOP T_PASS T_GRABPASS T_USEPASS T_SETTEXTURE
%token T_FLOAT T_VECTOR T_MATRIX T_MATRIXHALF T_KEYWORDS T_CONSTBUFFER T_BINDCB T_SETBUFFER
%token T_VECTORINT T_SCALARINT T_VECTORBOOL T_SCALARBOOL T_VECTORHALF T_SCALARHALF T_VECTORSHORT T_SCALARSHORT
%token T_CONSTANTCOLOR T_COMBINE T_STAGEONE T_QUAD T_DOUBLE T_LERP T_DOT3 T_DOT3RGBA T_LIGHTMAPMODE T_TEXGEN
%token T_MODE T_DENSITY
%token T_REF T_READMASK T_WRITEMASK T_COMP T_STENCILPASS T_FAIL T_ZFAIL T_COMPFRONT T_PASSFRONT T_FAILFRONT
%token T_ZFAILFRONT T_COMPBACK T_PASSBACK T_FAILBACK T_ZFAILBACK
%token <number> T_NUMBER
%token <text> T_IDENTIFIER T_STRING T_BRACKETNAME
%token <value> T_TEXTURESOURCE T_TEXTUREDIMENSION T_TEXGENMODE T_CHANNELTARGET T_COMPAREFUNCTION T_FOGMODE
%token <value> T_STENCILOPERATION T_COLORMATERIALVALUE T_COLORMASKVALUE T_BLENDFACTOR T_BLENDOPERATION T_CULLFACE

%type <strings> attributes string_list
%type <tags> tag_list
%type <float4> number_vector
%type <bound> value blend_factor blend_operation compare_value stencil_value
%type <vector> color
%type <value> stage_source stage_scale
%type <combiner> combiner
%type <pass> pass
%type <passes> pass_groups

%destructor { FreeTokenText($$); } <text>
%destructor { delete $$; } <strings> <tags> <pass>
%destructor {
    for (ParserBasePass* pass : *$$)
        delete pass;
    delete $$;
} <passes>

%%

shader
    : T_SHADER T_STRING
        {
            // Taken here, so the symbol left on the stack must not free it again.
            s_Shader->name = TakeText($2);
            $2 = nullptr;
        }
      '{' properties_block shader_items '}'
    ;

properties_block
    : %empty
    | T_PROPERTIES '{' property_list '}'
    ;

property_list
    : %empty
    | property_list property
    ;

attributes
    : %empty { $$ = new std::vector<std::string>(); }
    | attributes T_BRACKETNAME { $$ = $1; $$->push_back(TakeText($2)); }
    ;

property
    : attributes T_IDENTIFIER '(' T_STRING ',' T_COLOR ')' '=' number_vector
        { AddPropertyVector($1, $2, $4, kParserPropColor, $9); }
    | attributes T_IDENTIFIER '(' T_STRING ',' T_VECTOR ')' '=' number_vector
        { AddPropertyVector($1, $2, $4, kParserPropVector, $9); }
    | attributes T_IDENTIFIER '(' T_STRING ',' T_FLOAT ')' '=' number_vector
        { AddPropertyVector($1, $2, $4, kParserPropVector, $9); }
    | attributes T_IDENTIFIER '(' T_STRING ',' T_FLOAT ')' '=' T_NUMBER
        {
            s_Shader->AddProperty(TakeText($2), TakeText($4), *$1, $9);
            delete $1;
        }
    | attributes T_IDENTIFIER '(' T_STRING ',' T_RANGE '(' T_NUMBER ',' T_NUMBER ')' ')' '=' T_NUMBER
        {
            s_Shader->AddProperty(TakeText($2), TakeText($4), *$1, $14, $8, $10);
            delete $1;
        }
    | attributes T_IDENTIFIER '(' T_STRING ',' T_TEXTUREDIMENSION ')' '=' T_STRING texture_options
        {
            s_Shader->AddProperty(TakeText($2), TakeText($4), *$1, TakeText($9), $6);
            delete $1;
        }
    ;

number_vector
    : '(' T_NUMBER ',' T_NUMBER ',' T_NUMBER ')' { $$ = ParserFloat4{{$2, $4, $6, 1.0f}}; }
    | '(' T_NUMBER ',' T_NUMBER ',' T_NUMBER ',' T_NUMBER ')' { $$ = ParserFloat4{{$2, $4, $6, $8}}; }
    ;

texture_options
    : %empty
    | '{' texture_option_list '}'
    ;

texture_option_list
    : %empty
    | texture_option_list texture_option
    ;

texture_option
    : T_TEXTUREDIMENSION
    | T_TEXGEN T_TEXGENMODE { AddMessage("Fixed function TexGen used; it doesn't do anything now", true); }
    | T_MATRIX T_BRACKETNAME { TextureMatrix($2, nullptr); }
    | T_LIGHTMAPMODE
    ;

shader_items
    : %empty
    | shader_items shader_item
    ;

shader_item
    : category
    | subshader
    | T_FALLBACK T_STRING { s_Shader->fallbackName = TakeText($2); }
    | T_FALLBACK T_STRING ',' T_NUMBER { s_Shader->fallbackName = TakeText($2); }
    | T_FALLBACK T_OFF { s_Shader->fallbackOff = true; }
    | T_DEPENDENCY T_STRING '=' T_STRING
        {
            std::string name = TakeText($2);
            s_Shader->dependencies.emplace_back(name, TakeText($4));
        }
    | T_CUSTOMEDITOR T_STRING { s_Shader->customEditor = TakeText($2); }
    ;

category
    : T_CATEGORY '{' { PushPassState(); } state_commands shader_items '}' { PopPassState(); }
    ;

subshader
    : T_SUBSHADER '{' { PushPassState(); } pass_groups '}'
        {
            ParserSubShader* subShader = new ParserSubShader();
            subShader->passes.swap(*$4);
            delete $4;
            subShader->tags = CurrentPassState().tags;
            subShader->lod = CurrentPassState().lod;
            s_Shader->subShaders.push_back(subShader);
            PopPassState();
        }
    ;

pass_groups
    : state_commands pass { $$ = new std::vector<ParserBasePass*>(1, $2); }
    | pass_groups state_commands pass { $$ = $1; $$->push_back($3); }
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

pass
    : T_PASS '{'
        {
            PushPassState();
            ClearProgramSlots();
            s_Stages.clear();
        }
      state_commands texture_stages '}'
        {
            ParserPass* pass = new ParserPass();
            pass->state = CurrentPassState();
            pass->textureStages.swap(s_Stages);
            for (int i = 0; i < kShaderStageCount; ++i)
            {
                pass->programs[i] = s_Programs[i];
                s_Programs[i] = nullptr;
            }
            PopPassState();
            $$ = pass;
        }
    | T_USEPASS T_STRING
        {
            ParserUsePass* pass = new ParserUsePass();
            pass->name = TakeText($2);
            $$ = pass;
        }
    | T_GRABPASS '{' { s_GrabPass = new ParserGrabPass(); } grab_items '}'
        {
            $$ = s_GrabPass;
            s_GrabPass = nullptr;
        }
    ;

grab_items
    : %empty
    | grab_items grab_item
    ;

grab_item
    : T_TAGS '{' tag_list '}' { MergeTags(s_GrabPass->tags, $3); }
    | T_NAME T_STRING { s_GrabPass->name = ToUpper(TakeText($2)); }
    | T_STRING { s_GrabPass->textureName = TakeText($1); }
    ;

tag_list
    : %empty { $$ = new ShaderTagMap(); }
    | tag_list T_IDENTIFIER '=' T_IDENTIFIER
        {
            $$ = $1;
            int name = GetShaderTagID(TakeText($2));
            (*$$)[name] = GetShaderTagID(TakeText($4));
        }
    | tag_list T_STRING '=' T_STRING
        {
            $$ = $1;
            int name = GetShaderTagID(TakeText($2));
            (*$$)[name] = GetShaderTagID(TakeText($4));
        }
    ;

value
    : T_NUMBER { $$ = Literal($1); }
    | T_BRACKETNAME { $$ = Reference($1); }
    ;

color
    : '(' value ',' value ',' value ')' { $$ = LiteralVector($2, $4, $6, Literal(1.0f)); }
    | '(' value ',' value ',' value ',' value ')' { $$ = LiteralVector($2, $4, $6, $8); }
    | T_BRACKETNAME
        {
            $$ = LiteralVector(Literal(0.0f), Literal(0.0f), Literal(0.0f), Literal(0.0f));
            $$.vectorProperty = Reference($1).property;
        }
    ;

blend_factor
    : T_BLENDFACTOR { $$ = Literal(float($1)); }
    | T_BRACKETNAME { $$ = Reference($1); }
    ;

blend_operation
    : T_BLENDOPERATION { $$ = Literal(float($1)); }
    | T_BRACKETNAME { $$ = Reference($1); }
    ;

compare_value
    : T_COMPAREFUNCTION { $$ = Literal(float($1)); }
    | T_BRACKETNAME { $$ = Reference($1); }
    ;

stencil_value
    : T_STENCILOPERATION { $$ = Literal(float($1)); }
    | T_BRACKETNAME { $$ = Reference($1); }
    ;

state_command
    : T_LOD T_NUMBER { CurrentPassState().lod = ToInt($2); }
    | T_NAME T_STRING { CurrentPassState().name = ToUpper(TakeText($2)); }
    | T_TAGS '{' tag_list '}' { MergeTags(CurrentPassState().tags, $3); }
    | T_BINDCHANNELS '{' { s_Bindings.Reset(); } bind_list '}' { CurrentPassState().channelBindings.Merge(s_Bindings); }
    | T_MATERIAL '{' { PushPassState(); } material_items '}' { PopMaterialState(); }
    | T_FOG '{' { PushPassState(); } fog_items '}' { PopFogState(); }
    | T_STENCIL '{' { PushPassState(); } stencil_items '}' { PopStencilState(); }
    | T_COLOR color { CurrentPassState().constantColor = ToBoundVector($2); }
    | T_LIGHTING T_ON { CurrentPassState().lighting = true; }
    | T_LIGHTING T_OFF { CurrentPassState().lighting = false; }
    | T_SEPARATESPECULAR T_ON { CurrentPassState().separateSpecular = true; }
    | T_SEPARATESPECULAR T_OFF { CurrentPassState().separateSpecular = false; }
    | T_ALPHATOMASK T_ON { CurrentPassState().alphaToMask = BoundFloat(1.0f); }
    | T_ALPHATOMASK T_OFF { CurrentPassState().alphaToMask = BoundFloat(0.0f); }
    | T_ALPHATOMASK T_BRACKETNAME { CurrentPassState().alphaToMask = ToBound(Reference($2)); }
    | T_ZWRITE T_ON { CurrentPassState().zWrite = BoundFloat(1.0f); }
    | T_ZWRITE T_OFF { CurrentPassState().zWrite = BoundFloat(0.0f); }
    | T_ZWRITE T_BRACKETNAME { CurrentPassState().zWrite = ToBound(Reference($2)); }
    | T_ZTEST compare_value { CurrentPassState().zTest = ToBound($2); }
    | T_ZTEST T_ON { CurrentPassState().zTest = BoundFloat(4.0f); }
    | T_ZTEST T_OFF { CurrentPassState().zTest = BoundFloat(0.0f); }
    | T_ALPHATEST compare_value value
        {
            CurrentPassState().alphaTest = ToBound($2);
            CurrentPassState().alphaTestRef = ToBound($3);
        }
    | T_ALPHATEST T_ON value
        {
            CurrentPassState().alphaTest = BoundFloat(4.0f);
            CurrentPassState().alphaTestRef = ToBound($3);
        }
    | T_ALPHATEST T_OFF { CurrentPassState().alphaTest = BoundFloat(0.0f); }
    | T_CULL T_CULLFACE { CurrentPassState().cull = BoundFloat(float($2)); }
    | T_CULL T_BRACKETNAME { CurrentPassState().cull = ToBound(Reference($2)); }
    | T_CULL T_OFF { CurrentPassState().cull = BoundFloat(0.0f); }
    | T_COLORMASK T_COLORMASKVALUE { CurrentPassState().colorMask = BoundFloat(float($2)); }
    | T_COLORMASK T_BRACKETNAME { CurrentPassState().colorMask = ToBound(Reference($2)); }
    | T_COLORMASK T_OFF { CurrentPassState().colorMask = BoundFloat(0.0f); }
    | T_COLORMATERIAL T_COLORMATERIALVALUE { CurrentPassState().colorMaterial = $2; }
    | T_BLEND blend_factor blend_factor
        {
            ParserPassState& state = CurrentPassState();
            state.srcBlend = state.srcBlendAlpha = ToBound($2);
            state.dstBlend = state.dstBlendAlpha = ToBound($3);
        }
    | T_BLEND blend_factor blend_factor ',' blend_factor blend_factor
        {
            ParserPassState& state = CurrentPassState();
            state.srcBlend = ToBound($2);
            state.dstBlend = ToBound($3);
            state.srcBlendAlpha = ToBound($5);
            state.dstBlendAlpha = ToBound($6);
        }
    | T_BLEND T_OFF
        {
            ParserPassState& state = CurrentPassState();
            state.srcBlend = state.srcBlendAlpha = BoundFloat(1.0f);
            state.dstBlend = state.dstBlendAlpha = BoundFloat(0.0f);
        }
    | T_BLENDOP blend_operation { CurrentPassState().blendOp = CurrentPassState().blendOpAlpha = ToBound($2); }
    | T_BLENDOP blend_operation ',' blend_operation
        {
            CurrentPassState().blendOp = ToBound($2);
            CurrentPassState().blendOpAlpha = ToBound($4);
        }
    | T_OFFSET value ',' value
        {
            CurrentPassState().offsetFactor = ToBound($2);
            CurrentPassState().offsetUnits = ToBound($4);
        }
    | T_GPUPROGRAMID T_NUMBER { CurrentPassState().gpuProgramID = ToInt($2); }
    | program
    ;

bind_list
    : bind
    | bind_list bind
    ;

bind
    : T_BIND T_STRING ',' T_CHANNELTARGET
        {
            int source = GetShaderChannelFromName(TakeText($2));
            s_Bindings.Bind(source, $4, true, *ShaderScanner::GetErrors());
        }
    ;

material_items
    : %empty
    | material_items material_item
    ;

material_item
    : T_AMBIENT color { CurrentPassState().ambient = ToBoundVector($2); }
    | T_DIFFUSE color { CurrentPassState().diffuse = ToBoundVector($2); }
    | T_SPECULAR color { CurrentPassState().specular = ToBoundVector($2); }
    | T_EMISSION color { CurrentPassState().emission = ToBoundVector($2); }
    | T_SHININESS value { CurrentPassState().shininess = ToBound($2); }
    ;

fog_items
    : %empty
    | fog_items fog_item
    ;

fog_item
    : T_COLOR color { CurrentPassState().fogColor = ToBoundVector($2); }
    | T_MODE T_FOGMODE { CurrentPassState().fogMode = $2; }
    | T_DENSITY value { CurrentPassState().fogDensity = ToBound($2); }
    | T_RANGE value ',' value
        {
            CurrentPassState().fogStart = ToBound($2);
            CurrentPassState().fogEnd = ToBound($4);
        }
    ;

stencil_items
    : %empty
    | stencil_items stencil_item
    ;

stencil_item
    : T_REF value { CurrentPassState().stencilRef = ToBound($2); }
    | T_READMASK value { CurrentPassState().stencilReadMask = ToBound($2); }
    | T_WRITEMASK value { CurrentPassState().stencilWriteMask = ToBound($2); }
    | T_STENCILPASS stencil_value { SetStencil(0, $2); }
    | T_FAIL stencil_value { SetStencil(1, $2); }
    | T_ZFAIL stencil_value { SetStencil(2, $2); }
    | T_COMP compare_value { SetStencil(3, $2); }
    | T_PASSFRONT stencil_value { SetStencil(4, $2); }
    | T_FAILFRONT stencil_value { SetStencil(5, $2); }
    | T_ZFAILFRONT stencil_value { SetStencil(6, $2); }
    | T_COMPFRONT compare_value { SetStencil(7, $2); }
    | T_PASSBACK stencil_value { SetStencil(8, $2); }
    | T_FAILBACK stencil_value { SetStencil(9, $2); }
    | T_ZFAILBACK stencil_value { SetStencil(10, $2); }
    | T_COMPBACK compare_value { SetStencil(11, $2); }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : T_SETTEXTURE T_BRACKETNAME
        {
            s_Stage = ParserTextureStage();
            s_Stage.textureProperty = Reference($2).property;
            $2 = nullptr;
        }
      stage_block { s_Stages.push_back(s_Stage); }
    ;

stage_block
    : %empty
    | '{' stage_items '}'
    ;

stage_items
    : %empty
    | stage_items stage_item
    ;

stage_item
    : T_CONSTANTCOLOR color
        {
            s_Stage.constantColor = ToBoundVector($2);
            s_Stage.hasConstantColor = true;
        }
    | T_COMBINE combiner { s_Stage.colorCombiner = s_Stage.alphaCombiner = $2; }
    | T_COMBINE combiner ',' combiner
        {
            s_Stage.colorCombiner = $2;
            s_Stage.alphaCombiner = $4 | 0x40004u;
        }
    | T_MATRIX T_BRACKETNAME { TextureMatrix($2, &s_Stage.usesLightmapMatrix); }
    ;

stage_source
    : T_TEXTURESOURCE { $$ = $1; }
    | T_STAGEONE '-' T_TEXTURESOURCE { $$ = $3 + 8; }
    ;

stage_scale
    : %empty { $$ = 1; }
    | T_DOUBLE { $$ = 2; }
    | T_QUAD { $$ = 4; }
    ;

combiner
    : stage_source stage_scale { $$ = Combiner($2, $1, 0, 0); }
    | stage_source '*' stage_source stage_scale { $$ = Combiner($4, $1, 1, $3); }
    | stage_source '+' stage_source stage_scale { $$ = Combiner($4, $1, 2, $3); }
    | stage_source '-' stage_source stage_scale { $$ = Combiner($4, $1, 4, $3); }
    | stage_source T_DOT3 stage_source stage_scale
        {
            RemovedCombiner("dot3");
            $$ = Combiner($4, $1, 2, $3);
        }
    | stage_source T_DOT3RGBA stage_source stage_scale
        {
            RemovedCombiner("dot3rgba");
            $$ = Combiner($4, $1, 2, $3);
        }
    | stage_source T_LERP '(' T_TEXTURESOURCE ')' stage_source stage_scale
        { $$ = Combiner($7, $1, 0x80 + $4, $6); }
    | stage_source '+' '-' stage_source stage_scale
        {
            RemovedCombiner("+-");
            $$ = Combiner($5, $1, 2, $4);
        }
    | stage_source '*' stage_source '+' stage_source stage_scale { $$ = TripleCombiner($6, $1, $3, $5); }
    | stage_source '*' stage_source '+' '-' stage_source stage_scale
        {
            RemovedCombiner("*+-");
            $$ = TripleCombiner($7, $1, $3, $6);
        }
    | stage_source '*' stage_source '-' stage_source stage_scale
        {
            RemovedCombiner("*-");
            $$ = TripleCombiner($6, $1, $3, $5);
        }
    ;

program
    : T_PROGRAM T_STRING '{' { s_ProgramBlock = new ParserSubProgramList(); } sub_programs '}' { EndProgramBlock($2); }
    ;

sub_programs
    : %empty
    | sub_programs sub_program
    ;

sub_program
    : T_SUBPROGRAM T_STRING '{'
        {
            BeginSubProgram($2);
            $2 = nullptr;
        }
      sub_program_items '}' { EndSubProgram(); }
    | T_SUBPROGRAM '{' { BeginSubProgram(nullptr); } sub_program_items '}' { EndSubProgram(); }
    ;

sub_program_items
    : %empty
    | sub_program_items sub_program_item
    ;

sub_program_item
    : T_STRING
        {
            std::string text = TakeText($1);
            if (s_SubProgram)
                s_SubProgram->programText = text;
        }
    | T_BIND T_STRING T_CHANNELTARGET
        {
            int source = GetShaderChannelFromName(TakeText($2));
            if (s_SubProgram)
                s_SubProgram->channels.Bind(source, $3, false, *ShaderScanner::GetErrors());
        }
    | T_FLOAT T_NUMBER T_BRACKETNAME { AddVector($2, $3, 1, 0); }
    | T_VECTOR T_NUMBER T_BRACKETNAME { AddVector($2, $3, 4, 0); }
    | T_VECTOR T_NUMBER T_BRACKETNAME T_NUMBER { AddVector($2, $3, ToInt($4), 0); }
    | T_SCALARINT T_NUMBER T_BRACKETNAME { AddVector($2, $3, 1, 1); }
    | T_VECTORINT T_NUMBER T_BRACKETNAME T_NUMBER { AddVector($2, $3, ToInt($4), 1); }
    | T_SCALARBOOL T_NUMBER T_BRACKETNAME { AddVector($2, $3, 1, 2); }
    | T_VECTORBOOL T_NUMBER T_BRACKETNAME T_NUMBER { AddVector($2, $3, ToInt($4), 2); }
    | T_SCALARHALF T_NUMBER T_BRACKETNAME { AddVector($2, $3, 1, 3); }
    | T_VECTORHALF T_NUMBER T_BRACKETNAME T_NUMBER { AddVector($2, $3, ToInt($4), 3); }
    | T_SCALARSHORT T_NUMBER T_BRACKETNAME { AddVector($2, $3, 1, 4); }
    | T_VECTORSHORT T_NUMBER T_BRACKETNAME T_NUMBER { AddVector($2, $3, ToInt($4), 4); }
    | T_MATRIX T_NUMBER T_BRACKETNAME { AddMatrix($2, $3, 4, 0); }
    | T_MATRIX T_NUMBER T_BRACKETNAME T_NUMBER { AddMatrix($2, $3, ToInt($4), 0); }
    | T_MATRIXHALF T_NUMBER T_BRACKETNAME { AddMatrix($2, $3, 4, 3); }
    | T_MATRIXHALF T_NUMBER T_BRACKETNAME T_NUMBER { AddMatrix($2, $3, ToInt($4), 3); }
    | T_SETTEXTURE T_NUMBER T_BRACKETNAME T_TEXTUREDIMENSION { AddTexture(ToInt($2), $3, $4, ToInt($2)); }
    | T_SETTEXTURE T_NUMBER T_BRACKETNAME T_TEXTUREDIMENSION T_NUMBER { AddTexture(ToInt($2), $3, $4, ToInt($5)); }
    | T_SETTEXTURE T_BRACKETNAME T_TEXTUREDIMENSION
        {
            int index = s_SubProgram ? int(s_SubProgram->textureParams.size()) : 0;
            AddTexture(index, $2, $3, index);
        }
    | T_KEYWORDS '{' string_list '}'
        {
            if (s_SubProgram)
                s_SubProgram->SetKeywords(*$3);
            delete $3;
        }
    | T_CONSTBUFFER T_STRING T_NUMBER
        {
            std::string name = TakeText($2);
            if (s_SubProgram)
                s_SubProgram->AddConstantBuffer(name, ToInt($3));
        }
    | T_BINDCB T_STRING T_NUMBER
        {
            std::string name = TakeText($2);
            if (s_SubProgram)
                s_SubProgram->AddConstantBufferBinding(name, ToInt($3));
        }
    | T_SETBUFFER T_NUMBER T_BRACKETNAME
        {
            std::string name = TakeText($3);
            if (s_SubProgram)
                s_SubProgram->AddBufferParam(ToInt($2), name);
        }
    ;

string_list
    : %empty { $$ = new std::vector<std::string>(); }
    | string_list T_STRING { $$ = $1; $$->push_back(TakeText($2)); }
    ;

%%

static void shaderyyerror(const char* message)
{
    ReportParseError(message);
}

int shaderyylex()
{
    return ShaderScanner::NextToken();
}

void ReportParseError(const char* message)
{
    if (ShaderErrors* errors = ShaderScanner::GetErrors())
        errors->Add(Format("Parse error: %s", message), ShaderScanner::GetLine(), false);
}

int ParseShaderGrammar(ParserShader& shader)
{
    size_t depth = s_PassStates.size();
    if (s_PassStates.empty())
        s_PassStates.push_back(new ParserPassState());
    s_Shader = &shader;
    int result = shaderyyparse();
    // Whatever a failed parse left half-built belongs to no pass.
    ClearProgramSlots();
    DeleteSubProgramList(s_ProgramBlock);
    s_ProgramBlock = nullptr;
    delete s_SubProgram;
    s_SubProgram = nullptr;
    delete s_GrabPass;
    s_GrabPass = nullptr;
    s_Stages.clear();
    while (s_PassStates.size() > depth)
        PopPassState();
    s_Shader = nullptr;
    return result;
}

void PushPassState()
{
    s_PassStates.push_back(new ParserPassState(*s_PassStates.back()));
}

void PushPassState(const ParserPassState& state)
{
    s_PassStates.push_back(new ParserPassState(state));
}

void PopPassState()
{
    delete s_PassStates.back();
    s_PassStates.pop_back();
}

ParserPassState& CurrentPassState()
{
    return *s_PassStates.back();
}

int GetPassStateDepth()
{
    return int(s_PassStates.size());
}

void SetGrammarRendererType(int rendererType)
{
    s_RendererType = rendererType;
}

void ClearPassStates()
{
    while (!s_PassStates.empty())
        PopPassState();
}
