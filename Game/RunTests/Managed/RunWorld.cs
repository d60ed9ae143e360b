using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using HashTweenKit;
using ZolvaEngine;

namespace GameRunTests
{
    // The game scene's world made in code for the run tests: the manager object with the controller
    // and the screens (their panels from ScreenWorld), the player, the main camera with its follower, the backdrop with its two
    // lights, the course, the coin counter's text and the coins' target, and templates of the obstacles (families A, B and C of
    // five), their shadows, the score line and the coin, far off to the side where nothing meets
    // them. The test adds the 2D colliders and the tags natively (ColliderNames) before the first
    // frame: the player's and the main camera's.
    public static class RunWorld
    {
        public const int FamilySize = 5;
        public const float TemplateX = 100f;
        static readonly string[] k_Families = { "A", "B", "C" };
        static readonly List<GameObject> s_Made = new List<GameObject>();

        static GameObject Make(string name, Vector3 position, Transform parent = null)
        {
            GameObject made = new GameObject(name);
            made.transform.position = position;
            if (parent != null)
                made.transform.parent = parent;
            else
                s_Made.Add(made);
            return made;
        }

        public static GameObject Find(string name)
        {
            return GameObject.Find(name);
        }

        public static Main Controller
        {
            get { return Find(GameSettings.ManagerObjectName).GetComponent<Main>(); }
        }

        public static GameObject Player
        {
            get { return Find(GameSettings.PlayerName); }
        }

        // The objects that get a trigger collider (a box) or, for the player, a solid circle.
        public static string ColliderNames()
        {
            List<string> names = new List<string> { GameSettings.PlayerName, "ScoreLineTemplate", "Bystander" };
            foreach (string family in k_Families)
                for (int i = 0; i < FamilySize; ++i)
                    names.Add("Obstacle" + family + i.ToString(CultureInfo.InvariantCulture));
            return string.Join(",", names.ToArray());
        }

        public static void Build()
        {
            GameObject manager = Make(GameSettings.ManagerObjectName, Vector3.zero);
            Main controller = manager.AddComponent<Main>();
            GameUI screens = manager.AddComponent<GameUI>();
            screens.m_TutorialPanel = Make("Tutorial", Vector3.zero);
            screens.m_TutorialPanel.SetActive(false);
            controller.m_JumpSound = manager.AddComponent<AudioSource>();
            controller.m_ScoreSound = manager.AddComponent<AudioSource>();
            controller.m_GameOverSound = manager.AddComponent<AudioSource>();

            GameObject player = Make(GameSettings.PlayerName, new Vector3(0f, 0f, 0.5f));
            player.AddComponent<SpriteRenderer>();
            player.AddComponent<Rigidbody2D>().isKinematic = true;
            GameObjectShadow shadow = player.AddComponent<GameObjectShadow>();
            shadow.m_Offset = new Vector3(0.04f, -0.04f, 0.1f);
            shadow.m_Alpha = 0.3f;
            player.AddComponent<PlayerFace>().m_Faces = new Sprite[25];
            controller.m_Player = player;
            Make("Bystander", new Vector3(-TemplateX, 0f, 0f));

            GameObject camera = Make("Main Camera", new Vector3(0f, 0f, -1f));
            camera.AddComponent<Camera>();
            camera.AddComponent<CameraFollow>();

            GameObject backdrop = Make(GameSettings.BackdropName, Vector3.zero);
            Background background = backdrop.AddComponent<Background>();
            background.m_SegmentA = MakeSprite("SegmentA", Vector3.zero, null);
            background.m_SegmentB = MakeSprite("SegmentB", Vector3.zero, null);
            background.m_SegmentC = MakeSprite("SegmentC", Vector3.zero, null);
            background.m_Themes = new Sprite[5];
            Make(GameSettings.FirstLightName, Vector3.zero).AddComponent<Light>();
            Make(GameSettings.SecondLightName, Vector3.zero).AddComponent<Light>();

            controller.m_Course = Make("Course", new Vector3(0f, 0f, 2f));
            GameObject counter = Make(GameSettings.CoinCounterName, Vector3.zero);
            counter.AddComponent<CanvasRenderer>();
            counter.AddComponent<ZolvaEngine.UI.Text>();
            Make(GameSettings.CoinTargetName, new Vector3(1f, 1f, 0f));

            controller.m_ObstaclesA = Family("Obstacle", "A", true);
            controller.m_ObstaclesB = Family("Obstacle", "B", true);
            controller.m_ObstaclesC = Family("Obstacle", "C", true);
            controller.m_ShadowsA = Family("Shadow", "A", false);
            controller.m_ShadowsB = Family("Shadow", "B", false);
            controller.m_ShadowsC = Family("Shadow", "C", false);
            controller.m_ScoreLinePrefab = ScoreLineTemplate();
            ScreenWorld.Build(manager, s_Made);
        }

        static GameObject MakeSprite(string name, Vector3 position, Transform parent)
        {
            GameObject made = Make(name, position, parent);
            made.AddComponent<SpriteRenderer>();
            return made;
        }

        static GameObject[] Family(string kind, string family, bool hinder)
        {
            GameObject[] members = new GameObject[FamilySize];
            for (int i = 0; i < FamilySize; ++i)
            {
                members[i] = MakeSprite(kind + family + i.ToString(CultureInfo.InvariantCulture), new Vector3(TemplateX, 10f * i, 0f), null);
                if (hinder)
                    members[i].AddComponent<Hinder>();
            }
            return members;
        }

        static GameObject ScoreLineTemplate()
        {
            GameObject line = Make("ScoreLineTemplate", new Vector3(-TemplateX, 50f, 0f));
            for (int i = 0; i < 7; ++i)
                MakeSprite(GameSettings.StripePrefix + i.ToString(CultureInfo.InvariantCulture), Vector3.zero, line.transform);
            Make(GameSettings.ScoreParticleName, Vector3.zero, line.transform).AddComponent<ParticleSystem>();
            GameObject number = Make("Number", Vector3.zero, line.transform);
            NumberTool tool = number.AddComponent<NumberTool>();
            tool.m_Digits = new Sprite[10];
            tool.m_Container = Make("Digits", Vector3.zero, number.transform).transform;
            // Under an inactive holder the template never flies itself, while its clones are active.
            GameObject holder = Make("CoinHolder", Vector3.zero);
            holder.SetActive(false);
            GameObject coin = MakeSprite("CoinTemplate", new Vector3(-TemplateX, -50f, 0f), holder.transform);
            coin.AddComponent<Coin>();
            line.AddComponent<ScoreLine>().m_CoinPrefab = coin;
            return line;
        }

        // Everything the world made, its clones, coins and shadows included.
        public static void Destroy()
        {
            foreach (GameObject made in s_Made)
            {
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            s_Made.Clear();
            foreach (Object coin in Object.FindObjectsOfType(typeof(Coin)))
                Object.DestroyImmediate(((Coin)coin).gameObject);
            foreach (GameObject clone in Clones())
                Object.DestroyImmediate(clone);
        }

        static List<GameObject> Clones()
        {
            List<GameObject> clones = new List<GameObject>();
            foreach (Object found in Object.FindObjectsOfType(typeof(Transform)))
            {
                Transform transform = (Transform)found;
                if (transform.parent == null && transform.name.EndsWith("(Clone)"))
                    clones.Add(transform.gameObject);
            }
            return clones;
        }

        public static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        public static string Text(Vector3 value)
        {
            return Text(value.x) + "," + Text(value.y) + "," + Text(value.z);
        }

        // The completion argument of the object's first tween.
        public static object TweenParameter(GameObject target)
        {
            HashTweenMotion motion = target.GetComponent<HashTweenMotion>();
            return typeof(HashTweenMotion).GetField("m_OnCompleteParams", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(motion);
        }

        // The tweens running on an object, each as "kind key=value ...", from the kit's own record.
        public static string Tweens(GameObject target)
        {
            List<string> tweens = new List<string>();
            foreach (HashTweenMotion motion in target.GetComponents<HashTweenMotion>())
            {
                if (!motion.IsRunning)
                    continue;
                System.Type type = typeof(HashTweenMotion);
                BindingFlags flags = BindingFlags.Instance | BindingFlags.NonPublic;
                string text = type.GetField("m_Kind", flags).GetValue(motion).ToString();
                object value = type.GetField("m_Value", flags).GetValue(motion);
                foreach (string part in new[] { "x", "y", "z" })
                {
                    object given = value.GetType().GetField(part).GetValue(value);
                    if (given != null)
                        text += " " + part + "=" + Text((float)given);
                }
                bool speed = (bool)type.GetField("m_HasSpeed", flags).GetValue(motion);
                text += (speed ? " speed=" : " time=") + Text((float)type.GetField("m_Time", flags).GetValue(motion));
                text += " delay=" + Text((float)type.GetField("m_Delay", flags).GetValue(motion));
                text += " ease=" + (int)(EaseType)type.GetField("m_Ease", flags).GetValue(motion);
                text += " loop=" + (int)(LoopType)type.GetField("m_Loop", flags).GetValue(motion);
                if ((bool)type.GetField("m_IsLocal", flags).GetValue(motion))
                    text += " local";
                string complete = (string)type.GetField("m_OnComplete", flags).GetValue(motion);
                if (complete != null)
                    text += " then=" + complete;
                tweens.Add(text);
            }
            return string.Join("; ", tweens.ToArray());
        }
    }
}
