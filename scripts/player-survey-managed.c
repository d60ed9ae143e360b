/* Which managed methods of some assemblies a player run calls, for scripts/player-survey.py.
 *
 * Preloaded into zolva-player, it registers a profiler with the managed runtime before the runtime
 * starts. SURVEY_MANAGED lists what to watch, ';'-separated: an assembly name ("ZolvaEngine.UI") or
 * an assembly with the outermost classes to keep ("ZolvaEngine:GUI,GUILayout"). When a watched
 * assembly loads, each of its methods with a body is written to SURVEY_MANAGED_OUT as
 * "M<tab>assembly<tab>token<tab>name"; the first call of each is written as "R<tab>assembly<tab>token".
 * Watched methods get an enter hook when compiled, which also keeps them from being inlined, so a
 * call is seen however small the method is. Outside the player (gdb itself) it does nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct MonoProfilerDesc* ProfilerHandle;
typedef void Opaque;

/* A method's token is the method table's number, 6, in the top byte and the row in the lower 24
   bits: row 26 has the token 0x0600001a. */
enum
{
    kCallInstrumentationEnter = 1 << 1,
    kMethodTable = 6,
    kMethodTokenBase = 0x06000000,
    kAbstract = 0x0400,
    kPInvoke = 0x2000,
    kImplInternalCall = 0x1000,
    kImplRuntime = 0x0003,
    kMaxWatched = 8,
    kMaxClasses = 64,
};

/* Entry points of the runtime, looked up by name so that the library also loads into a process
   without it. None may be called unless Resolve returned 1. */
static struct
{
    ProfilerHandle (*create)(Opaque*);
    void (*setFilter)(ProfilerHandle, int (*)(Opaque*, Opaque*));
    void (*setEnter)(ProfilerHandle, void (*)(Opaque*, Opaque*, Opaque*));
    void (*setAssemblyLoaded)(ProfilerHandle, void (*)(Opaque*, Opaque*));
    Opaque* (*assemblyImage)(Opaque*);
    const char* (*imageName)(Opaque*);
    int (*tableRows)(Opaque*, int);
    Opaque* (*getMethod)(Opaque*, uint32_t, Opaque*);
    Opaque* (*methodClass)(Opaque*);
    uint32_t (*methodToken)(Opaque*);
    uint32_t (*methodFlags)(Opaque*, uint32_t*);
    char* (*methodFullName)(Opaque*, int);
    Opaque* (*classImage)(Opaque*);
    const char* (*className)(Opaque*);
    Opaque* (*nestingType)(Opaque*);
} api;

/* One entry of SURVEY_MANAGED. The image stays null until the assembly loads, and a classCount of
   0 means all classes are watched. */
typedef struct
{
    char assembly[128];
    char* classes[kMaxClasses];
    int classCount;
    Opaque* image;
    /* One byte per row of the method table, set once the method has been called. Rows count from
       1, so index 0 is not used. */
    unsigned char* reached;
    int methodCount;
} Watched;

static Watched s_Watched[kMaxWatched];
static int s_WatchedCount;
static FILE* s_Out;
/* Held while lines are written to s_Out and while a method is marked as reached. */
static pthread_mutex_t s_Lock = PTHREAD_MUTEX_INITIALIZER;

static int Resolve(void)
{
/* Leaves Resolve with 0 at the first symbol not found. The address is stored through a void**
   because ISO C has no conversion from the object pointer that dlsym returns to a function
   pointer. */
#define FIND(field, symbol)                                           \
    if ((*(void**)& api.field = dlsym(RTLD_DEFAULT, symbol)) == NULL) \
        return 0;
    FIND(create, "mono_profiler_create")
    FIND(setFilter, "mono_profiler_set_call_instrumentation_filter_callback")
    FIND(setEnter, "mono_profiler_set_method_enter_callback")
    FIND(setAssemblyLoaded, "mono_profiler_set_assembly_loaded_callback")
    FIND(assemblyImage, "mono_assembly_get_image")
    FIND(imageName, "mono_image_get_name")
    FIND(tableRows, "mono_image_get_table_rows")
    FIND(getMethod, "mono_get_method")
    FIND(methodClass, "mono_method_get_class")
    FIND(methodToken, "mono_method_get_token")
    FIND(methodFlags, "mono_method_get_flags")
    FIND(methodFullName, "mono_method_full_name")
    FIND(classImage, "mono_class_get_image")
    FIND(className, "mono_class_get_name")
    FIND(nestingType, "mono_class_get_nesting_type")
#undef FIND
    return 1;
}

/* Fills s_Watched from the list. For "ZolvaEngine:GUI,GUILayout" the colon becomes a terminator,
   so the assembly is "ZolvaEngine" and the classes are "GUI" and "GUILayout". Entries beyond
   kMaxWatched and classes beyond kMaxClasses are dropped. */
static void ParseWatched(const char* spec)
{
    /* strtok writes into the text it splits, and the string from getenv must not be changed. */
    char* copy = strdup(spec);
    for (char* entry = strtok(copy, ";"); entry != NULL && s_WatchedCount < kMaxWatched; entry = strtok(NULL, ";"))
    {
        Watched* watched = &s_Watched[s_WatchedCount++];
        char* classes = strchr(entry, ':');
        if (classes != NULL)
            *classes++ = '\0';
        snprintf(watched->assembly, sizeof watched->assembly, "%s", entry);
        /* The inner split keeps its position in classes through strtok_r; plain strtok would lose
           the outer loop's place in the list. The names are copied because the buffer they point
           into is freed below. */
        for (char* name = classes != NULL ? strtok_r(classes, ",", &classes) : NULL;
             name != NULL && watched->classCount < kMaxClasses; name = strtok_r(NULL, ",", &classes))
            watched->classes[watched->classCount++] = strdup(name);
    }
    free(copy);
}

static int ClassIsWatched(const Watched* watched, Opaque* klass)
{
    if (watched->classCount == 0)
        return 1;
    /* The list names outermost classes, so a nested class is judged by the class that encloses it
       at the top. */
    while (api.nestingType(klass) != NULL)
        klass = api.nestingType(klass);
    const char* name = api.className(klass);
    for (int i = 0; i < watched->classCount; ++i)
        if (strcmp(name, watched->classes[i]) == 0)
            return 1;
    return 0;
}

/* Finds the entry a method belongs to, or null when its assembly is not watched, has not been
   reported as loaded yet, or its class is not listed. The first entry with the same image decides. */
static Watched* WatchedOf(Opaque* method)
{
    Opaque* klass = api.methodClass(method);
    Opaque* image = api.classImage(klass);
    for (int i = 0; i < s_WatchedCount; ++i)
        if (s_Watched[i].image == image)
            return ClassIsWatched(&s_Watched[i], klass) ? &s_Watched[i] : NULL;
    return NULL;
}

static int HasBody(Opaque* method)
{
    uint32_t implFlags = 0;
    uint32_t flags = api.methodFlags(method, &implFlags);
    /* The two low bits of the implementation flags form a number, not separate flags, so they are
       compared as a whole. */
    return !(flags & (kAbstract | kPInvoke)) && !(implFlags & kImplInternalCall) && (implFlags & 3) != kImplRuntime;
}

static void AssemblyLoaded(Opaque* profiler, Opaque* assembly)
{
    (void)profiler;
    Opaque* image = api.assemblyImage(assembly);
    const char* name = api.imageName(image);
    pthread_mutex_lock(&s_Lock);
    for (int i = 0; i < s_WatchedCount; ++i)
    {
        Watched* watched = &s_Watched[i];
        /* An entry takes the first assembly with its name; later loads under that name are passed
           over. */
        if (watched->image != NULL || strcmp(watched->assembly, name) != 0)
            continue;
        watched->image = image;
        watched->methodCount = api.tableRows(image, kMethodTable);
        watched->reached = calloc((size_t)watched->methodCount + 1, 1);
        /* Walks the whole method table by row, so methods that are never called are listed as well
           and can be told from the reached ones. */
        for (int row = 1; row <= watched->methodCount; ++row)
        {
            Opaque* method = api.getMethod(image, kMethodTokenBase | (uint32_t)row, NULL);
            if (method == NULL || !HasBody(method) || !ClassIsWatched(watched, api.methodClass(method)))
                continue;
            char* full = api.methodFullName(method, 1);
            fprintf(s_Out, "M\t%s\t%x\t%s\n", name, kMethodTokenBase | (uint32_t)row, full);
            free(full);
        }
        fflush(s_Out);
    }
    pthread_mutex_unlock(&s_Lock);
}

/* Returning 0 leaves the method without a hook, so Enter is not called for it. */
static int Filter(Opaque* profiler, Opaque* method)
{
    (void)profiler;
    return WatchedOf(method) != NULL ? kCallInstrumentationEnter : 0;
}

static void Enter(Opaque* profiler, Opaque* method, Opaque* context)
{
    (void)profiler;
    (void)context;
    Watched* watched = WatchedOf(method);
    if (watched == NULL)
        return;
    uint32_t row = api.methodToken(method) & 0xffffff;
    /* Rows outside the table are dropped before they can index reached. Methods already written
       return here without taking the lock. */
    if (row == 0 || row > (uint32_t)watched->methodCount || watched->reached[row])
        return;
    pthread_mutex_lock(&s_Lock);
    /* Looked at again under the lock: two threads in their first call of a method can both get
       past the test above, and only one may write the line. */
    if (!watched->reached[row])
    {
        watched->reached[row] = 1;
        fprintf(s_Out, "R\t%s\t%x\n", watched->assembly, kMethodTokenBase | row);
        /* Flushed line by line, so that what was reached is in the file even if the player is
           killed. */
        fflush(s_Out);
    }
    pthread_mutex_unlock(&s_Lock);
}

/* Runs when the library is loaded, before main. If a variable or a runtime symbol is absent it
   returns with no callback set. */
__attribute__((constructor)) static void Install(void)
{
    const char* spec = getenv("SURVEY_MANAGED");
    const char* out = getenv("SURVEY_MANAGED_OUT");
    if (spec == NULL || out == NULL || !Resolve())
        return;
    /* Opened only after Resolve succeeded, because "w" empties the file: another process that
       inherits the same environment but has no runtime must not wipe the player's results. */
    s_Out = fopen(out, "w");
    if (s_Out == NULL)
        return;
    /* The callbacks read s_Watched and s_Out, so both are ready before the profiler is registered. */
    ParseWatched(spec);
    ProfilerHandle handle = api.create(NULL);
    api.setAssemblyLoaded(handle, AssemblyLoaded);
    api.setFilter(handle, Filter);
    api.setEnter(handle, Enter);
}
